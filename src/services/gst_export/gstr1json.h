#pragma once

#include "services/gst_export/gstr1.h"
#include "services/gst_export/portaljson.h"

#include <QDate>
#include <QString>

namespace gst_export {

// The GSTR-1 file of the portal's offline tool (version "GST3.2.1") for the return: `fp` is the
// return period code ("042024"); `splitHsn` writes the HSN table in its B2B and B2C parts.
[[nodiscard]] PortalJson gstr1ToJson(const Gstr1& gstr1, const QString& fp, bool splitHsn);
// The same file handed to the sink piece by piece as it is made (a PortalJsonWriter writes it to a
// file without holding it).
void writeGstr1(const Gstr1& gstr1, const QString& fp, bool splitHsn, PortalJsonSink& out);
// The item array of a document: one entry per GST rate, lowest first, numbered rate x 100 + 1;
// `igstOnly` leaves out the CGST and SGST keys.
[[nodiscard]] PortalJson itms(const GstDoc& doc, bool igstOnly = false);
// One rate's amounts as the portal's item detail.
[[nodiscard]] PortalJson itmDet(const TaxAmt& amt, double rate, bool igstOnly);
// One HSN entry, `index` counted from 0.
[[nodiscard]] PortalJson hsnJson(int index, const HsnRow& row);
// The GSTR-1 date form, "dd-MM-yyyy".
[[nodiscard]] QString gstnDate(const QDate& date);

} // namespace gst_export
