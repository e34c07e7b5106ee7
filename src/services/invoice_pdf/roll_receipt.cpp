#include "services/invoice_pdf/invoice_pdf.h"

#include "core/errors.h"

namespace invoice_pdf {

pdf::Document rollDocument(const Inv&)
{
    throw ValidationError(QStringLiteral("Receipts for a paper roll cannot be printed yet; choose A4 or A5 paper"));
}

} // namespace invoice_pdf
