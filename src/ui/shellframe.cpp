/*
 * Holds the page stack and the path of the shown page for the router; makePlainShell gives a frame
 * that holds only that stack, with no margins.
 */
#include "ui/shellframe.h"

#include <QStackedWidget>
#include <QVBoxLayout>

ShellFrame::ShellFrame(QWidget* parent) : QWidget(parent), pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("shell"));
    pages_->setObjectName(QStringLiteral("shellPages"));
}

void ShellFrame::setLocation(const QString& path)
{
    path_ = path;
}

ShellFrame* makePlainShell()
{
    auto* frame = new ShellFrame;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame->pageStack());
    return frame;
}
