#include "features/settings/settingsscreen.h"

#include "core/business.h"
#include "core/i18n.h"
#include "features/settings/settingsbody.h"
#include "features/settings/settingscontrols.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/sectiontitle.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/shellframe.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {

namespace {

constexpr int listPaneWidth = 340;
// The list pane gives up to this much of its width before the two panes give way to the list alone.
constexpr int listPaneLeast = 272;
constexpr int detailSideMargin = 28;
// A section is laid out to fit the page of the narrowest window (500 wide, less the page's margins and
// a scroll bar): the detail pane offers it no less, beside its margins and its own scroll bar.
constexpr int sectionLeastWidth = 458;
constexpr int scrollBarRoom = 10;
constexpr int detailLeast = sectionLeastWidth + 2 * detailSideMargin + scrollBarRoom;

// The two panes stand side by side only where the room the screen has (the window less the navigation
// beside it) holds the list and a detail pane every section fits.
bool twoPanes(int room)
{
    return room >= listPaneLeast + 1 + detailLeast;
}

int listWidth(int room)
{
    return std::clamp(room - 1 - detailLeast, listPaneLeast, listPaneWidth);
}

constexpr double selectedTint = 0.10;

// The business card's round avatar: a white letter on the brand colour.
class Avatar : public QWidget {
public:
    Avatar() { setFixedSize(44, 44); }
    void setLetter(const QString& letter)
    {
        letter_ = letter;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::argb(theme::fixed::brand));
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(theme::current().font(19, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

} // namespace

// The current business at the top of the list; a tap opens its profile, "Switch" the businesses.
class BusinessCard : public QAbstractButton {
public:
    BusinessCard()
    {
        setObjectName(QStringLiteral("settings_business_card"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 8, 12);
        row->setSpacing(14);
        avatar = new Avatar;
        row->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
        name->setObjectName(QStringLiteral("settings_business_name"));
        line = ui::label(QString(), "muted");
        line->setObjectName(QStringLiteral("settings_business_line"));
        for (QLabel* l : {name, line}) {
            l->setMinimumWidth(0);
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(l);
        }
        row->addLayout(texts, 1);
        switchButton = ui::textButton(i18n::tr(QStringLiteral("Switch")));
        switchButton->setObjectName(QStringLiteral("settings_switch_business"));
        row->addWidget(switchButton);
    }

    void showBusiness(const Business* business)
    {
        avatar->setLetter(avatarLetter(business));
        fullName = business ? business->name : QString();
        fullLine = business ? businessLine(*business) : QString();
        elide();
    }

    Avatar* avatar;
    QLabel* name;
    QLabel* line;
    QPushButton* switchButton;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        elide();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::Theme& t = theme::current();
        p.setPen(QPen(t.cardBorder, 1));
        p.setBrush(underMouse() ? theme::withAlpha(t.text, 0.03) : t.card);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.metrics.cardRadius, t.metrics.cardRadius);
    }

private:
    // Name and line stay on one line each, cut with an ellipsis.
    void elide()
    {
        const int w = std::max(0, name->width());
        name->setText(name->fontMetrics().elidedText(fullName, Qt::ElideRight, w));
        line->setText(line->fontMetrics().elidedText(fullLine, Qt::ElideRight, w));
        name->setToolTip(fullName);
        line->setToolTip(fullLine);
    }
    QString fullName;
    QString fullLine;
};

// One section in the list: its icon, title and subtitle; a chevron in the narrow layout; in the wide
// layout the selected row is tinted in the primary colour (fading in and out).
class SectionRow : public QAbstractButton {
public:
    explicit SectionRow(const SettingsSection& section) : key(section.key)
    {
        setObjectName(QStringLiteral("settings_row_") + section.key);
        setCursor(Qt::PointingHandCursor);
        // A click opens the section and leaves the keyboard where it was; a row the keyboard stands on
        // hands it to the section it opens.
        setFocusPolicy(Qt::TabFocus);
        setText(i18n::tr(section.title));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 12, 10);
        row->setSpacing(14);
        icon = new ui::IconView(section.icon, 22, theme::Role::text);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        title = ui::textLabel(i18n::tr(section.title), theme::Text::bodyLarge, QFont::DemiBold);
        title->setObjectName(QStringLiteral("settings_row_title"));
        subtitle = ui::textLabel(i18n::tr(section.subtitle), theme::Text::bodySmall);
        subtitle->setProperty("kind", QStringLiteral("muted"));
        fullTitle = title->text();
        fullSubtitle = subtitle->text();
        for (QLabel* l : {title, subtitle}) {
            l->setMinimumWidth(0);
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(l);
        }
        row->addLayout(texts, 1);
        chevron = new ui::IconView(Icon::chevronRight, 20, theme::Role::muted);
        row->addWidget(chevron);
        fade.setDuration(200);
        QObject::connect(&fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            tint = v.toDouble();
            update();
        });
        QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { colour(); });
    }

    void setWide(bool on)
    {
        wide = on;
        chevron->setVisible(!on);
        layout()->setContentsMargins(16, on ? 7 : 10, 12, on ? 7 : 10);
        setSelected(selected);
    }

    void setSelected(bool on)
    {
        const bool shown = on && wide;
        const double target = shown ? selectedTint : 0.0;
        if (shown != selected || fade.endValue().toDouble() != target) {
            fade.stop();
            fade.setStartValue(tint);
            fade.setEndValue(target);
            fade.start();
        }
        selected = on;
        colour();
    }

    [[nodiscard]] bool isMarked() const { return selected && wide; }

    QString key;
    ui::IconView* icon;
    QLabel* title;
    QLabel* subtitle;
    ui::IconView* chevron;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        elide();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const theme::Theme& t = theme::current();
        if (tint > 0)
            p.fillRect(rect(), theme::withAlpha(t.scheme.primary, tint));
        else if (underMouse() || isDown())
            p.fillRect(rect(), theme::withAlpha(t.text, isDown() ? 0.08 : 0.04));
    }

private:
    void colour()
    {
        const bool marked = isMarked();
        icon->setRole(marked ? theme::Role::primary : theme::Role::text);
        QFont f = title->font();
        f.setWeight(marked ? QFont::Bold : QFont::DemiBold);
        title->setFont(f);
        title->setStyleSheet(marked ? QStringLiteral("color: %1;").arg(theme::current().scheme.primary.name()) : QString());
        elide();
    }

    // Title and subtitle stay on one line each (the rows line up in a narrow list pane), cut with an
    // ellipsis; what is cut is read in full on hover.
    void elide()
    {
        const auto cut = [](QLabel* label, const QString& full) {
            const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, label->width()));
            label->setText(shown);
            return shown != full;
        };
        QStringList hidden;
        if (cut(title, fullTitle))
            hidden << fullTitle;
        if (cut(subtitle, fullSubtitle))
            hidden << fullSubtitle;
        setToolTip(hidden.join(QLatin1Char('\n')));
    }

    QString fullTitle;
    QString fullSubtitle;
    bool wide = false;
    bool selected = false;
    double tint = 0;
    QVariantAnimation fade;
};

SettingsScreen::SettingsScreen(const AppContext& ctx, const std::optional<QString>& queryKey, QWidget* parent)
    : QWidget(parent), ctx_(ctx), selection_(queryKey)
{
    setObjectName(QStringLiteral("settings_screen"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The two panes need more room than a narrow window has; they give way to the single list as soon as
    // the window narrows, so they must not hold the window wide in the meantime.
    setMinimumSize(1, 1);
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    list_ = buildList();

    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { refreshBusiness(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    refreshBusiness();

    // The room is the screen's own width, known once the shell lays it out; until then the page area of
    // the shell (or the window) stands for it.
    const QWidget* pages = ctx_.router.shell() ? ctx_.router.shell()->pageStack() : nullptr;
    QWidget* window = ctx_.router.view()->window();
    arrange(pages && pages->isVisible() ? pages->width() : window ? window->width() : width());
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

QWidget* SettingsScreen::buildList()
{
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("settings_list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (SectionBuilder banner = demoBannerBuilder()) {
        if (const auto id = ctx_.state.businessId().value()) {
            banner_ = banner(ctx_, *id);
            column->addWidget(banner_);
        }
    }

    card_ = new BusinessCard;
    connect(card_, &QAbstractButton::clicked, this, [this] { open(QStringLiteral("business")); });
    connect(card_->switchButton, &QPushButton::clicked, this, [this] { open(QStringLiteral("businesses")); });
    column->addWidget(card_);

    for (const QString& group : settingsGroups()) {
        column->addWidget(new SectionTitle(i18n::tr(group)));
        QList<QWidget*> rows;
        for (const SettingsSection& s : settingsSections()) {
            if (s.group != group)
                continue;
            auto* row = new SectionRow(s);
            connect(row, &QAbstractButton::clicked, this, [this, row, key = s.key] {
                const bool byKeyboard = row->hasFocus();
                open(key);
                if (byKeyboard)
                    focusSection();
            });
            rows_.append(row);
            rows.append(row);
        }
        auto* card = new SettingsCard(rows);
        card->frame()->setObjectName(QStringLiteral("settings_group"));
        column->addWidget(card);
    }

    auto* version = ui::label(versionLine(), "caption");
    version->setObjectName(QStringLiteral("settings_version"));
    version->setAlignment(Qt::AlignCenter);
    version->setWordWrap(true);
    column->addSpacing(20);
    column->addWidget(version);
    column->addSpacing(12);
    return list;
}

QWidget* SettingsScreen::buildDetail()
{
    detailColumn_ = new QWidget;
    detailColumn_->setObjectName(QStringLiteral("settings_detail"));
    detailLayout_ = new QVBoxLayout(detailColumn_);
    detailLayout_->setContentsMargins(detailSideMargin, 20, detailSideMargin, 48);
    detailLayout_->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    detailIcon_ = new ui::IconView(Icon::store, 28, theme::Role::primary);
    header->addWidget(detailIcon_);
    detailTitle_ = ui::textLabel(QString(), theme::Text::headlineSmall, QFont::Bold);
    detailTitle_->setObjectName(QStringLiteral("settings_detail_title"));
    detailTitle_->setWordWrap(true);
    header->addWidget(detailTitle_, 1);
    auto* full = ui::iconButton(Icon::openInFull, i18n::tr(QStringLiteral("Open full screen")));
    full->setObjectName(QStringLiteral("settings_open_full"));
    connect(full, &QToolButton::clicked, this, [this] {
        ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")),
                  [this] { ctx_.router.push(sectionLocation(selected())); });
    });
    header->addWidget(full);
    detailLayout_->addLayout(header);
    detailSubtitle_ = ui::label(QString(), "muted");
    detailSubtitle_->setObjectName(QStringLiteral("settings_detail_subtitle"));
    detailSubtitle_->setWordWrap(true);
    detailLayout_->addWidget(detailSubtitle_);
    detailLayout_->addSpacing(12);

    auto* canvas = new QWidget;
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detailColumn_, 1, Qt::AlignTop);
    row->addStretch(0);
    auto* scroll = ui::plainScroll(canvas);
    scroll->setObjectName(QStringLiteral("settings_detail_scroll"));
    return scroll;
}

void SettingsScreen::arrange(int room)
{
    const bool wide = twoPanes(room);
    if (listScroll_)
        listScroll_->setFixedWidth(listWidth(room));
    if (arranged_ && wide == wide_)
        return;
    arranged_ = true;
    rememberScroll();
    wide_ = wide;
    list_->setParent(this);
    if (detail_)
        detail_->setParent(this);
    // Later, not now: a resize can reach here while a widget of the old arrangement is still being
    // shown (its layout resizing this screen), and that show must not go on in freed memory.
    if (container_) {
        container_->hide();
        root_->removeWidget(container_);
        container_->deleteLater();
    }
    listScroll_ = nullptr;

    if (wide) {
        if (!detail_)
            detail_ = static_cast<QScrollArea*>(buildDetail());
        container_ = new QWidget;
        auto* column = new QVBoxLayout(container_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QFrame;
        bar->setProperty("kind", QStringLiteral("appbar"));
        bar->setMinimumHeight(64);
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(16, 8, 12, 8);
        auto* title = ui::textLabel(i18n::tr(QStringLiteral("Settings")), theme::Text::titleLarge, QFont::Bold);
        title->setObjectName(QStringLiteral("app_bar_title"));
        barRow->addWidget(title, 1);
        column->addWidget(bar);
        auto* panes = new QHBoxLayout;
        panes->setSpacing(0);
        auto* leftContent = new QWidget;
        auto* left = new QVBoxLayout(leftContent);
        left->setContentsMargins(12, 4, 12, 24);
        left->addWidget(list_);
        left->addStretch(1);
        auto* leftScroll = ui::plainScroll(leftContent);
        leftScroll->setObjectName(QStringLiteral("settings_list_scroll"));
        leftScroll->setFixedWidth(listWidth(room));
        listScroll_ = leftScroll;
        panes->addWidget(leftScroll);
        panes->addWidget(ui::vdivider());
        panes->addWidget(detail_, 1);
        column->addLayout(panes, 1);
    } else {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list_);
        container_ = new AppPage(i18n::tr(QStringLiteral("Settings")), holder, {.maxWidth = 760});
        if (detail_)
            detail_->hide();
        // Beside the business section the banner gave way to the section's own; alone, the list shows it.
        if (banner_)
            banner_->setVisible(true);
    }
    root_->addWidget(container_);
    list_->show();
    for (SectionRow* row : rows_)
        row->setWide(wide);
    if (wide) {
        detail_->show();
        showSelected();
    }
}

void SettingsScreen::open(const QString& key)
{
    ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this, &key] {
        const QString before = selected();
        if (wide_)
            rememberScroll();
        if (const auto location = selection_.open(key, wide_)) {
            ctx_.router.push(*location);
            return;
        }
        if (selected() != before || !body_)
            showSelected();
    });
}

void SettingsScreen::showSelected()
{
    markRows();
    if (banner_)
        banner_->setVisible(!(wide_ && selected() == u"business"));
    if (!wide_ || !detail_)
        return;
    const QString key = selected();
    const SettingsSection* section = sectionByKey(key);
    detailIcon_->setIcon(section->icon);
    detailTitle_->setText(i18n::tr(section->title));
    detailSubtitle_->setText(i18n::tr(section->subtitle));
    detailColumn_->setMaximumWidth(detailMaxWidth(key));
    if (!body_ || body_->key() != key) {
        delete body_;
        body_ = new SettingsBody(ctx_, key);
        detailLayout_->addWidget(body_);
    }
    const int remembered = scroll_.value(key, 0);
    QTimer::singleShot(0, detail_, [this, remembered] { putBackScroll(remembered); });
}

void SettingsScreen::putBackScroll(int remembered)
{
    ui::settleLayouts(detail_);
    detail_->verticalScrollBar()->setValue(remembered);
    // A section may have put the keyboard on one of its controls meanwhile (the entry after a restore,
    // the next page of a list) and scrolled to it on its own next turn, before or after this one: that
    // control stays whole in view either way, so the next Enter acts on what the owner sees.
    QWidget* focus = window()->focusWidget();
    if (focus && body_ && body_->isAncestorOf(focus))
        ui::showWhole(focus, detail_);
}

void SettingsScreen::focusSection()
{
    if (!wide_ || !body_ || !detail_)
        return;
    // The section was built this turn: its controls are shown and laid out first, so that the first one
    // Tab reaches can take the keyboard, and is shown once the pane's remembered position is back.
    ui::settleLayouts(detail_);
    if (!ui::focusFirstField(body_))
        return;
    if (QWidget* first = window()->focusWidget())
        ui::showWholeSoon(first, detail_);
}

void SettingsScreen::markRows()
{
    for (SectionRow* row : rows_)
        row->setSelected(row->key == selected());
}

void SettingsScreen::rememberScroll()
{
    if (wide_ && detail_ && body_)
        scroll_.insert(body_->key(), detail_->verticalScrollBar()->value());
}

void SettingsScreen::refreshBusiness()
{
    const auto business = ctx_.state.business().value();
    card_->showBusiness(business.get());
}

QVariant SettingsScreen::pageState() const
{
    QVariantMap positions;
    for (auto it = scroll_.begin(); it != scroll_.end(); ++it)
        positions.insert(it.key(), it.value());
    if (wide_ && detail_ && body_)
        positions.insert(body_->key(), detail_->verticalScrollBar()->value());
    return QVariantMap{{QStringLiteral("selected"), selected()}, {QStringLiteral("scroll"), positions}};
}

void SettingsScreen::restorePageState(const QVariant& state)
{
    const QVariantMap map = state.toMap();
    const QVariantMap positions = map.value(QStringLiteral("scroll")).toMap();
    for (auto it = positions.begin(); it != positions.end(); ++it)
        scroll_.insert(it.key(), it.value().toInt());
    selection_.restore(map.value(QStringLiteral("selected")).toString());
    showSelected();
}

} // namespace settings
