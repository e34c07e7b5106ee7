/*
 * Builds a test shop on a fresh test database. The constructor creates a business with three
 * parties through the repository and turns round-off off in its settings. line and doc assemble
 * unsaved documents, and doc reads the party's name and GSTIN from the parties table. save and
 * book pass through to the repository and the GST book loader. numbersOf and numbered are free
 * helpers over document numbers.
 */
#include "gst_fixture.h"

#include "core/business.h"
#include "core/models.h"
#include "core/party.h"

namespace gstfix {

GstShop::GstShop(const QString& gstType)
{
    // The business goes first because every party below is saved under its bizId.
    bizId = repo.createBusiness(Business{.name = QStringLiteral("Sahyadri Traders"), .gstin = homeGstin,
                                         .gstType = gstType, .stateCode = QStringLiteral("27")});
    registeredId = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Bharat Retail"),
                                        .gstin = buyerGstin, .stateCode = QStringLiteral("27")});
    unregisteredId = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Kiran Stores"),
                                          .stateCode = QStringLiteral("29")});
    supplierId = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Deccan Wholesale"),
                                      .type = QStringLiteral("supplier"), .gstin = otherStateGstin,
                                      .stateCode = QStringLiteral("29")});
    // Whole-rupee round-off would blur the invoice values the thresholds are tested at.
    JsonMap settings;
    settings.insert(QStringLiteral("round_off"), false);
    repo.updateSettings(bizId, settings);
}

DocLine GstShop::line(const QString& name, double qty, double rate, double taxRate, const QString& hsn,
                      const QString& unit)
{
    return DocLine{.name = name, .hsn = hsn, .qty = qty, .unit = unit, .rate = rate, .taxRate = taxRate};
}

// Nothing is saved here, and the date becomes the start of that day.
Doc GstShop::doc(DocType type, const std::optional<QString>& partyId, QList<DocLine> lines, const QDate& date,
                 bool isIgst) const
{
    Doc d(bizId, type);
    d.date = date.startOfDay();
    d.partyId = partyId;
    if (partyId) {
        // A walk-in (nullopt) leaves the party name and GSTIN unset; otherwise the id is expected
        // to name a row of parties.
        const auto party = db->one(QStringLiteral("SELECT name, gstin FROM parties WHERE id = ?"), {*partyId});
        d.partyName = party->value(u"name").toString();
        // A NULL GSTIN leaves partyGstin unset, so an unregistered party reads as having no GSTIN.
        if (!party->value(u"gstin").isNull())
            d.partyGstin = party->value(u"gstin").toString();
    }
    d.isIgst = isIgst;
    d.lines = std::move(lines);
    return d;
}

QString GstShop::save(Doc doc)
{
    return repo.saveDoc(doc);
}

QStringList numbersOf(const std::vector<GstDoc>& docs)
{
    QStringList out;
    for (const GstDoc& d : docs)
        out << d.doc.number;
    return out;
}

QStringList numbersOf(const std::vector<const GstDoc*>& docs)
{
    QStringList out;
    for (const GstDoc* d : docs)
        out << d->doc.number;
    return out;
}

// The document comes in by value, and the numbered copy is returned.
Doc numbered(Doc doc, const QString& number)
{
    doc.number = number;
    return doc;
}

GstBook GstShop::book(const QDate& first, const QDate& last)
{
    return gst_export::loadGstBook(repo, bizId, first, last);
}

} // namespace gstfix
