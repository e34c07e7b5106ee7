/*
 * Lays out a heading row: a wrapping, bold small-title label with 0.1-pixel letter spacing over
 * the free width, then the optional trailing widget at its own size. title() reads the label's
 * text back.
 */
#include "ui/controls/sectiontitle.h"

#include "ui/controls/buttons.h"

#include <QHBoxLayout>
#include <QLabel>

SectionTitle::SectionTitle(const QString& title, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 18, 2, 8);
    title_ = ui::textLabel(title, theme::Text::titleSmall, QFont::Bold);
    title_->setObjectName(QStringLiteral("section_title"));
    QFont f = title_->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    title_->setFont(f);
    // A long title wraps rather than widening the page or losing its end.
    title_->setWordWrap(true);
    row->addWidget(title_, 1);
    if (trailing)
        row->addWidget(trailing);
}

QString SectionTitle::title() const { return title_->text(); }
