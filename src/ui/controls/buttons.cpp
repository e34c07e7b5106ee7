/*
 * Widget factories and helpers for the ui layer's controls: buttons, icon buttons, labels,
 * dividers and an icon view, styled through a "kind" property that style sheets match. Themed
 * pieces re-resolve their colour or font on the theme notifier's changed signal. For button icons
 * that connection hangs off a guard child object, so replacing the icon deletes the guard and its
 * old connection with it. setKind and setFlag re-polish a widget after changing a property,
 * because style sheets apply property selectors at polish time. enterPressesButtons installs one
 * application-wide filter that turns Return or Enter on the focused button into a click.
 */
#include "ui/controls/buttons.h"

#include "core/i18n.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace ui {

void setKind(QWidget* widget, const char* kind)
{
    widget->setProperty("kind", QString::fromLatin1(kind));
    // Unpolish then polish makes the style sheet match the new kind; without it the widget keeps
    // its old look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setFlag(QWidget* widget, const char* property, bool on)
{
    // The re-polish is skipped when the property already holds this value. The isValid check still
    // sets false on a widget that never had the property, since an unset property also reads as
    // false.
    if (widget->property(property).toBool() == on && widget->property(property).isValid())
        return;
    widget->setProperty(property, on);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {

// A button re-themed keeps one connection: the old one dies with its guard.
QObject* freshIconGuard(QAbstractButton* button)
{
    // Deleting the previous guard, if there is one, removes the theme connection that used it as
    // context. The first time findChild returns null, and deleting null does nothing.
    delete button->findChild<QObject*>(QStringLiteral("_iconGuard"), Qt::FindDirectChildrenOnly);
    auto* guard = new QObject(button);
    guard->setObjectName(QStringLiteral("_iconGuard"));
    return guard;
}

} // namespace

void setThemedIcon(QAbstractButton* button, Icon icon, theme::Role role, bool filled)
{
    auto refresh = [button, icon, role, filled] {
        button->setIcon(icons::icon(icon, theme::current().color(role), filled));
    };
    refresh();
    // The guard is the connection's context, so the refresh lambda stops when the guard or the
    // button is destroyed.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, freshIconGuard(button), refresh);
}

void setFixedIcon(QAbstractButton* button, Icon icon, const QColor& color, bool filled)
{
    // A fixed colour needs no theme connection, but the old guard must still go, or a previous
    // themed icon would return on the next theme change.
    freshIconGuard(button);
    button->setIcon(icons::icon(icon, color, filled));
}

void setStepperMinus(QAbstractButton* minus, bool removes)
{
    if (removes) {
        minus->setText(QString());
        // When the next step removes the item, the minus becomes a red trash icon. Otherwise it
        // shows the minus glyph as text and drops any icon along with its theme connection.
        setFixedIcon(minus, Icon::trash, theme::argb(theme::fixed::red));
        minus->setToolTip(i18n::tr(QStringLiteral("Remove")));
    } else {
        freshIconGuard(minus);
        minus->setIcon(QIcon());
        minus->setText(QStringLiteral("\u2212"));
        minus->setToolTip(QString());
    }
}

namespace {

// Turns Enter on the focused button into a press of it; see enterPressesButtons.
class EnterPresser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, which is masked out. Any other modifier, such as
        // Shift or Ctrl, leaves the key alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Check boxes and radio buttons are excluded, so Enter on them passes on like any other
        // key.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Only the button that has the keyboard: a key passed on to the parents of a field is not its.
        if (!button || button != button->window()->focusWidget() || !button->isEnabled()
            || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return false;
        // Auto-repeats are consumed without clicking, so holding Enter presses the button once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

QPushButton* button(const QString& text, const char* kind, std::optional<Icon> icon, theme::Role iconRole, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setProperty("kind", QString::fromLatin1(kind));
    b->setCursor(Qt::PointingHandCursor);
    if (icon) {
        setThemedIcon(b, *icon, iconRole);
        b->setIconSize(QSize(20, 20));
    }
    return b;
}

} // namespace

void enterPressesButtons()
{
    // The QPointer becomes null if the filter is deleted with its application, so a later call
    // with a new qApp installs a fresh one. Without qApp there is nothing to install on yet.
    static QPointer<EnterPresser> presser;
    if (presser || !qApp)
        return;
    // The filter is parented to the application and is deleted with it.
    presser = new EnterPresser(qApp);
    qApp->installEventFilter(presser);
}

QPushButton* filledButton(const QString& text, std::optional<Icon> icon, QWidget* parent)
{
    return button(text, "filled", icon, theme::Role::onPrimary, parent);
}

QPushButton* outlinedButton(const QString& text, std::optional<Icon> icon, QWidget* parent)
{
    return button(text, "outlined", icon, theme::Role::primary, parent);
}

QPushButton* textButton(const QString& text, std::optional<Icon> icon, QWidget* parent)
{
    return button(text, "text", icon, theme::Role::primary, parent);
}

QPushButton* dangerButton(const QString& text, QWidget* parent)
{
    return button(text, "danger", {}, theme::Role::white, parent);
}

QToolButton* iconButton(Icon icon, const QString& tooltip, QWidget* parent, theme::Role role)
{
    auto* b = new QToolButton(parent);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(22, 22));
    // The fixed 40 × 40 box gives a 22 px icon a larger target.
    b->setFixedSize(40, 40);
    setThemedIcon(b, icon, role);
    return b;
}

QLabel* label(const QString& text, const char* kind, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    if (kind)
        l->setProperty("kind", QString::fromLatin1(kind));
    return l;
}

QLabel* textLabel(const QString& text, theme::Text role, int weight, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    auto refresh = [l, role, weight] {
        QFont f = theme::current().font(role);
        // A negative weight keeps the theme role's own weight.
        if (weight >= 0)
            f.setWeight(static_cast<QFont::Weight>(weight));
        l->setFont(f);
    };
    refresh();
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, l, refresh);
    return l;
}

QFrame* divider(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setProperty("kind", QStringLiteral("divider"));
    f->setFixedHeight(1);
    return f;
}

QFrame* vdivider(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setProperty("kind", QStringLiteral("vdivider"));
    f->setFixedWidth(1);
    return f;
}

IconView::IconView(Icon icon, int size, theme::Role role, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), role_(role)
{
    setFixedSize(size, size);
    // Only the role constructor listens for theme changes; a fixed colour does not change with the
    // theme.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
}

IconView::IconView(Icon icon, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(color)
{
    setFixedSize(size, size);
}

void IconView::setIcon(Icon icon, bool filled)
{
    icon_ = icon;
    filled_ = filled;
    update();
}

void IconView::setColor(const QColor& color)
{
    // Clearing the role makes color() return the fixed colour. An existing theme connection stays
    // and only causes repaints.
    role_.reset();
    color_ = color;
    update();
}

void IconView::setRole(theme::Role role)
{
    role_ = role;
    update();
}

// The role is resolved at paint time, so a repaint after a theme change picks up the new colour.
QColor IconView::color() const { return role_ ? theme::current().color(*role_) : color_; }

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    icons::icon(icon_, color(), filled_).paint(&p, rect());
}

} // namespace ui
