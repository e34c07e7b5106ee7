/*
 * Builds an A5 PDF receipt or voucher for a single payment. buildReceiptPdf collects the party,
 * its balance at this payment and the bill allocations from the repository into a ReceiptData.
 * renderReceiptPdf then passes that to the file-local Receipt class. Receipt stacks the
 * letterhead, the party and amount card, the payment details, the settled-bills table, an optional
 * balance box, the signatures and a footer note, always in that order. The wording switches
 * between receipt and voucher based on the payment direction.
 */
#include "services/invoice_pdf/receipt_pdf.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "data/repo.h"
#include "services/invoice_pdf/blocks.h"
#include "services/pdf_fonts.h"

#include <cmath>

namespace invoice_pdf {

namespace {

// Each alignment pairs a horizontal choice with AlignTop, so text sits at the top of its cell.
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;
const Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;

// The words that follow the payment's direction.
struct Words {
    QString title, partyCaption, amountCaption, billsCaption, advance, partySignature;
};

Words wordsFor(const Payment& payment)
{
    // Only the exact direction "in" gets receipt wording; any other value, including an empty one,
    // gets voucher wording.
    if (payment.direction == u"in")
        return {QStringLiteral("PAYMENT RECEIPT"), QStringLiteral("RECEIVED WITH THANKS FROM"), QStringLiteral("Amount Received"),
                QStringLiteral("BILLS SETTLED"), QStringLiteral("Received as advance / on account."), QStringLiteral("Payer's Signature")};
    return {QStringLiteral("PAYMENT VOUCHER"), QStringLiteral("PAID TO"), QStringLiteral("Amount Paid"), QStringLiteral("BILLS PAID"),
            QStringLiteral("Paid as advance / on account."), QStringLiteral("Receiver's Signature")};
}

// An unset value and a whitespace-only value both come back empty, and callers treat empty as
// absent.
QString trimmedText(const std::optional<QString>& value) { return value ? value->trimmed() : QString(); }

// Receipt keeps a reference to the ReceiptData, so the data must outlive the Receipt. The logo and
// signature images are loaded once, in the constructor.
class Receipt {
public:
    // pale_ is computed from accent_, which works only because accent_ is declared before pale_ in
    // the member list. The signature image stays null when the business hides its signature.
    explicit Receipt(const ReceiptData& data)
        : d_(data), words_(wordsFor(data.payment)), accent_(accentOf(data.business)), pale_(tint(accent_, 0.92)),
          logo_(fileImage(data.business.logoPath)),
          sign_(data.business.showSignature() ? fileImage(data.business.signaturePath) : QImage())
    {
    }

    [[nodiscard]] pdf::DocInfo info() const
    {
        // The trim drops the trailing space when there is no number, so the title is just "PAYMENT
        // RECEIPT".
        return {.title = QString(words_.title + QLatin1Char(' ') + d_.payment.number.value_or(QString())).trimmed(),
                .author = d_.business.name,
                .creator = pdf_fonts::creator(),
                .producer = pdf_fonts::producer()};
    }

    [[nodiscard]] pdf::Document document() const
    {
        // A5 page with 22pt margins on the left, top and right and 16pt at the bottom.
        pdf::Document doc({pdf::a5(), QMarginsF(22, 22, 22, 16)}, PdfFonts::load().theme());
        doc.setFooter([](int page, int pageCount) { return pageFooter(6.2, page, pageCount); });
        doc.add(letterhead());
        doc.add(pdf::gap(6));
        pdf::BoxStyle bar;
        bar.fill = accent_;
        // A 2.2pt-high spacer inside a filled box draws the accent bar under the letterhead.
        doc.add(pdf::box(pdf::spacer(0, 2.2), bar));
        doc.add(pdf::gap(10));
        doc.add(partyAndAmount());
        doc.add(pdf::gap(6));
        doc.add(t(calc::amountInWords(d_.payment.amount), 7.5, {.bold = true}));
        doc.add(pdf::gap(10));
        const Payment& p = d_.payment;
        doc.add(kv(QStringLiteral("Payment Mode"), constants::modeLabel(p.mode)));
        // The caption reads "Cheque No." only when the mode is exactly "cheque"; every other mode
        // shows "Reference".
        if (has(p.reference))
            doc.add(kv(p.mode == u"cheque" ? QStringLiteral("Cheque No.") : QStringLiteral("Reference"), p.reference->trimmed()));
        if (has(p.note))
            doc.add(kv(QStringLiteral("Note"), p.note->trimmed()));
        doc.add(pdf::gap(8));
        doc.add(caption(words_.billsCaption));
        doc.add(pdf::gap(3));
        doc.add(bills());
        // balanceBox dereferences d_.party, so it must only be added when a party was resolved.
        if (d_.party) {
            doc.add(pdf::gap(10));
            doc.add(balanceBox());
        }
        doc.add(pdf::gap(22));
        doc.add(signatures());
        // The footer note appears only if it is non-blank after trimming.
        if (const QString note = d_.business.footerNote().trimmed(); !note.isEmpty()) {
            doc.add(pdf::gap(12));
            doc.add(t(note, 7.5, {.bold = true, .color = accent_, .align = kCenter}));
        }
        return doc;
    }

private:
    [[nodiscard]] pdf::NodePtr caption(const QString& text) const
    {
        return t(text, 6.4, {.bold = true, .color = accent_, .letterSpacing = 0.5});
    }

    [[nodiscard]] static pdf::NodePtr kv(const QString& label, const QString& value)
    {
        // The label column is fixed at 78pt and the value takes the rest of the width; 2pt of
        // bottom padding separates consecutive rows.
        return pdf::pad(pdf::row({{t(label, 7.5, {.color = colors::muted}), pdf::fixed(78)}, {t(value, 8, {.bold = true}), pdf::flex()}}),
                        QMarginsF(0, 0, 0, 2));
    }

    [[nodiscard]] pdf::NodePtr letterhead() const
    {
        const Business& b = d_.business;
        auto biz = pdf::column({t(b.name, 13, {.bold = true, .color = accent_})});
        for (const QString& line : bizLines(b))
            biz->add(t(line, 7, {.color = colors::muted}));
        if (has(b.gstin))
            biz->add(t(QStringLiteral("GSTIN: ") + b.gstin->toUpper(), 7, {.bold = true}));
        biz->setKey(QStringLiteral("business"));

        const Payment& p = d_.payment;
        auto side = pdf::column({t(words_.title, 11, {.bold = true, .color = accent_, .letterSpacing = 0.6, .align = kRight}), pdf::gap(4),
                                 t(QStringLiteral("No. ") + (has(p.number) ? *p.number : QStringLiteral("-")), 8, {.bold = true, .align = kRight}),
                                 t(calc::dateStr(p.date.date()), 7.5, {.color = colors::muted, .align = kRight})},
                                {.cross = pdf::Align::end});

        auto top = pdf::row({}, {.cross = pdf::Align::start});
        // logoBox may return a null node; in that case the row starts directly with the business
        // column.
        if (auto logo = logoBox(logo_, 42, 8))
            top->add(logo);
        top->add(biz, pdf::flex());
        // The 10pt spacer keeps the flexing business column from running into the right-aligned
        // title column.
        top->add(pdf::spacer(10, 0));
        top->add(side);
        return top;
    }

    // Precedence: the name stored on the payment (trimmed), then the stored party's name, then
    // "-".
    [[nodiscard]] QString partyName() const
    {
        if (has(d_.payment.partyName))
            return d_.payment.partyName->trimmed();
        if (d_.party && !d_.party->name.trimmed().isEmpty())
            return d_.party->name;
        return QStringLiteral("-");
    }

    [[nodiscard]] pdf::NodePtr partyAndAmount() const
    {
        auto left = pdf::column({caption(words_.partyCaption), pdf::gap(3), t(partyName(), 10, {.bold = true})});
        if (const auto& party = d_.party) {
            if (has(party->billingAddress))
                left->add(t(party->billingAddress->trimmed(), 7, {.color = colors::muted}));
            if (has(party->phone))
                left->add(t(QStringLiteral("Ph: ") + party->phone->trimmed(), 7, {.color = colors::muted}));
            if (has(party->gstin))
                left->add(t(QStringLiteral("GSTIN: ") + party->gstin->trimmed().toUpper(), 7, {.bold = true}));
        }
        left->setKey(QStringLiteral("party"));

        pdf::BoxStyle card;
        card.fill = pale_;
        card.radius = 4;
        card.padding = QMarginsF(8, 8, 8, 8);
        auto amount = pdf::column({t(words_.amountCaption, 7, {.color = colors::muted, .align = kRight}), pdf::gap(2),
                                   t(calc::inr(d_.payment.amount), 16, {.bold = true, .color = accent_, .align = kRight})});
        auto box = pdf::box(amount, card);
        box->setKey(QStringLiteral("amount"));
        // The party and amount columns share the width 6:5, with a 10pt gap between them.
        return pdf::row({{left, pdf::flex(6)}, pdf::spacer(10, 0), {box, pdf::flex(5)}}, {.cross = pdf::Align::start});
    }

    [[nodiscard]] pdf::NodePtr bills() const
    {
        const Rows& rows = d_.allocations;
        // With no allocations, the whole payment is described as an advance instead of drawing a
        // table.
        if (rows.isEmpty())
            return t(words_.advance, 7.5, {.color = colors::muted});

        const pdf::Edge line{0.5, colors::lightRule};
        auto table = pdf::table({pdf::flex(2.2), pdf::flex(1.6), pdf::flex(1.6), pdf::flex(1.6)});
        const QMarginsF padding(4, 3, 4, 3);
        auto cell = [&](const QString& text, double size, const T& style) { return pdf::pad(t(text, size, style), padding); };
        // In each row the first two cells are left-aligned and the last two right-aligned.
        // lastBold emboldens only index 3, the Settled column.
        auto cells = [&](const QStringList& texts, double size, bool bold, bool lastBold, const QColor& color) {
            QList<pdf::NodePtr> out;
            for (qsizetype i = 0; i < texts.size(); ++i)
                out << cell(texts[i], size, {.bold = bold || (lastBold && i == 3), .color = color, .align = i < 2 ? kLeft : kRight});
            return out;
        };
        table->setHeader({.cells = cells({QStringLiteral("Bill"), QStringLiteral("Date"), QStringLiteral("Bill Amount"), QStringLiteral("Settled")},
                                         7.2, true, false, colors::ink),
                          .fill = pale_});
        // Running total of settled amounts, used afterwards to derive the unallocated remainder.
        double allocated = 0;
        for (const Row& r : rows) {
            const double amount = models::d(r.value(u"amount"));
            allocated += amount;
            table->addRow({.cells = cells({billName(r), calc::dateStr(calc::parseDate(r.value(u"date").toString()).date()),
                                           calc::num2(models::d(r.value(u"total"))), calc::num2(amount)},
                                          7.4, false, true, colors::ink),
                           .top = line});
        }
        // Example: a payment of 1000 with allocations of 600 and 250 leaves 150, which adds an
        // advance row showing 150.00. Rounding plus the 0.009 threshold hide residues below one
        // hundredth. If allocations exceed the amount, the remainder is negative and no row is
        // added.
        const double unallocated = calc::round2(d_.payment.amount - allocated);
        if (unallocated > 0.009)
            table->addRow({.cells = cells({QStringLiteral("Advance / on account"), QString(), QString(), calc::num2(unallocated)}, 7.4,
                                          false, false, colors::muted),
                           .top = line});
        table->setKey(QStringLiteral("bills"));
        return table;
    }

    // "Invoice INV-7": the short label of the bill's type (none for an unknown type) and its number.
    [[nodiscard]] static QString billName(const Row& r)
    {
        QString label;
        // An unknown type throws TypeError, which leaves the label empty. The trim then strips the
        // leading space, so only the number, such as "INV-7", remains.
        try {
            label = DocType::of(r.value(u"type").toString()).shortLabel();
        } catch (const TypeError&) {
        }
        return QString(label + QLatin1Char(' ') + r.value(u"number").toString()).trimmed();
    }

    [[nodiscard]] pdf::NodePtr balanceBox() const
    {
        // Prefers the precomputed balance at this payment and falls back to the party's current
        // balance.
        const double balance = d_.balance.value_or(d_.party->balance);
        auto row = pdf::row({{t(QStringLiteral("Party balance after this payment"), 7.5, {.color = colors::muted}), pdf::flex()},
                             t(balanceText(balance), 8, {.bold = true, .align = kRight})},
                            {.spacing = 8, .cross = pdf::Align::center});
        auto box = pdf::box(row, pdf::bordered({0.6, colors::hairline}, 3, QMarginsF(8, 5, 8, 5)));
        box->setKey(QStringLiteral("balance"));
        return box;
    }

    [[nodiscard]] pdf::NodePtr signatures() const
    {
        pdf::BoxStyle lineBox;
        lineBox.width = 110;
        // The party line uses the same 110pt width and 34pt height as our signature box. The row
        // aligns both columns at their bottom edge, so the two lines sit level.
        auto party = pdf::column({pdf::gap(34), pdf::box(pdf::rule({.thickness = 0.6, .color = colors::muted}), lineBox), pdf::gap(2),
                                  t(words_.partySignature, 7, {.color = colors::muted})},
                                 {.cross = pdf::Align::start});
        auto ours = signatureBlock(d_.business.name, sign_, {.name = 7.5, .gap = 3, .box = QSizeF(110, 34), .caption = 7});
        return pdf::row({{party, pdf::flex()}, ours}, {.cross = pdf::Align::end});
    }

    const ReceiptData& d_;
    const Words words_;
    const QColor accent_, pale_;
    const QImage logo_, sign_;
};

} // namespace

QString balanceText(double balance)
{
    if (std::abs(balance) < 0.009)
        return QStringLiteral("Nil (fully settled)");
    if (balance > 0)
        return calc::inr(balance) + QStringLiteral(" receivable from party");
    return calc::inr(std::abs(balance)) + QStringLiteral(" payable to party");
}

// Returns the laid-out document without rendering it to bytes.
pdf::Document receiptDocument(const ReceiptData& data) { return Receipt(data).document(); }

QByteArray renderReceiptPdf(const ReceiptData& data)
{
    (void)PdfFonts::load();
    // One Receipt serves both info() and document(), so the PDF title and the page content use the
    // same words.
    const Receipt receipt(data);
    return receipt.document().toPdf(receipt.info());
}

QByteArray buildReceiptPdf(Repo& repo, const Business& business, const Payment& payment)
{
    (void)PdfFonts::load();
    ReceiptData data{.business = business, .payment = payment};
    // A blank or absent party id leaves the party unset, so the PDF has no balance box.
    if (const QString partyId = trimmedText(payment.partyId); !partyId.isEmpty())
        data.party = repo.party(partyId);
    if (data.party) {
        // A stored payment asks the repository for the balance as of that payment.
        if (!payment.id.isEmpty())
            data.balance = repo.partyBalanceAtPayment(payment.id);
        // A payment not stored yet comes after everything stored.
        if (!data.balance)
            data.balance = calc::round2(data.party->balance + (payment.direction == u"in" ? -payment.amount : payment.amount));
    }
    // An unsaved payment has no allocations, so its bills section shows the advance text.
    if (!payment.id.isEmpty())
        data.allocations = repo.paymentAllocations(payment.id);
    return renderReceiptPdf(data);
}

} // namespace invoice_pdf
