#pragma once

// A book as the version before this build stored it: the same documents this build would write, but
// with that version's figures, which put the odd paisa of every line's and every charge's GST in CGST
// (tax 2.25 as CGST 1.13 and SGST 1.12) and divided a tax-inclusive price out as this build did before.
// The documents are saved with today's code and their money columns then written as that version
// worked them, with plain UPDATEs, so that only the figures differ from a file of this build.
#include "core/doc.h"

#include <QString>

class Repo;

namespace storedbefore {

// One side of the book: sales to the customer or purchases from the supplier. Bills are numbered
// INV-n / PUR-n, returns CN-n / DN-n, all in December 2024.
struct Side {
    DocType billType = DocType::sale;
    QString soapBill;    // n-1: Soap 2 × ₹100 at 18 % + "Delivery" ₹45 at 5 %: CGST 19.13, SGST 19.12, ₹283.25
    QString paidBill;    // n-2: Soap 5 × ₹300.01 at 18 %: CGST 135.01, SGST 135.00, ₹1,770.06, paid in full
    QString payment;     // the payment that settled paidBill in full, allocated to it alone
    QString inclBill;    // n-3: Soap 1 × ₹50 including 18 %: 42.37 + 3.82 + 3.81 = ₹50.00
    QString inclReturn;  // CN-1 / DN-1: the whole of inclBill returned: 42.37 + 3.82 + 3.81 = ₹50.00
    QString partBill;    // n-4: Soap 5 × ₹300.01 at 18 %, as paidBill but unpaid
    QString partReturn;  // CN-2 / DN-2: 2 of partBill's 5 back: 600.02 + 54.00 + 54.00 = ₹708.02
};

struct Book {
    QString bizId;      // "Kaveri Traders", regular GST in Maharashtra (27), round-off off
    QString customerId; // "Asha Stores", registered (27AAACB2230M1ZW), Mumbai
    QString supplierId; // "Bharat Supplies", unregistered, Maharashtra: its bills carry CGST and SGST
    QString soapId;     // "Soap", HSN 3401, 18 %
    Side sales;
    Side purchases;
};

// Writes the book into the repository's (empty) database.
Book make(Repo& repo);

// The figures the version before worked for a document: its lines' and charges' GST with the odd paisa
// in CGST, a tax-inclusive price divided out whole and rounded, and the totals added up from them.
void workAsBefore(Doc& doc, bool roundOff);
// Writes the document's money columns and its lines' (by their ids) as the document holds them.
void writeFigures(Repo& repo, const Doc& doc);

} // namespace storedbefore
