/*
 * Fits a field's line edit, when it has one, with a validator that accepts only digits, "." and
 * ",", so no minus sign gets typed.
 */
#include "features/pos/pos_fields.h"

#include "ui/controls/appfield.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace pos {

void noNegatives(AppField* field)
{
    if (QLineEdit* line = field->lineEdit())
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), line));
}

} // namespace pos
