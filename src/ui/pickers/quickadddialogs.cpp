/*
 * Builds the two quick-add dialogs on top of the rules in quickadd.h. formDialog makes the frame:
 * a scrolling form, Cancel, which dismisses, and Save, the main button. Each dialog fills it with
 * a Choice, AppFields and ChoiceLists. On Save the fields are read into a quickadd form and passed
 * to saveItem or saveParty, and the result goes to Overlay::finish as a QVariant, empty when the
 * name was blank. answerOnClose connects Overlay::finished to the caller's callback and turns that
 * QVariant back into an optional record. A save that throws is caught by guard, so finish is not
 * reached and the dialog stays as it was.
 */
#include "ui/pickers/pickers.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/controls/appfield.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/pickers/quickadd.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

// The two-way choice at the top of both dialogs: two chips, one selected.
class Choice : public QWidget {
public:
    Choice(const QString& first, const QString& second, bool secondChosen, const char* name)
    {
        setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The chip's index is worked out before it is appended: the first chip sees an empty list
        // and maps to false, the second to true. The object names become "<name>_0" and
        // "<name>_1".
        for (const QString& text : {first, second}) {
            auto* chip = new QPushButton(text);
            setKind(chip, "chip");
            chip->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(chips_.size()));
            chip->setCursor(Qt::PointingHandCursor);
            const bool second = !chips_.isEmpty();
            connect(chip, &QPushButton::clicked, this, [this, second] { choose(second); });
            chips_ << chip;
            row->addWidget(chip);
        }
        row->addStretch(1);
        // This runs before any caller can set changed, so the initial choice only marks the chips
        // and notifies no one.
        choose(secondChosen);
    }
    [[nodiscard]] bool secondChosen() const { return second_; }
    std::function<void(bool second)> changed;

    // Keeps second_ and the chips' "selected" flags in step, then reports the choice. This happens
    // on every call, including a click on the chip that is already chosen.
    void choose(bool second)
    {
        second_ = second;
        setFlag(chips_[0], "selected", !second);
        setFlag(chips_[1], "selected", second);
        if (changed)
            changed(second);
    }

private:
    QList<QPushButton*> chips_;
    bool second_ = false;
};

// A list of fixed choices that shows it opens: a chevron at its end.
class ChoiceList : public QComboBox {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter p(this);
        // The chevron is a 20×20 icon placed 34 px from the right edge and centred vertically. For
        // example, a box 48 high draws it from y = 14.
        icons::icon(Icon::chevronDown, theme::current().textMuted).paint(&p, QRect(width() - 34, (height() - 20) / 2, 20, 20));
    }
};

// A labelled list of fixed choices, as tall as the text fields beside it.
QWidget* labelledList(const QString& text, QComboBox* box, const char* name)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(text, "fieldLabel"));
    box->setObjectName(QString::fromLatin1(name));
    // The minimum height is the theme's field height, so the list lines up with the AppFields
    // beside it in a sideBySide row.
    box->setMinimumHeight(theme::current().fieldHeight());
    column->addWidget(box);
    column->addStretch(1);
    return holder;
}

// A null widget is skipped. Without GST there is no rate list, so the unit list, with stretch 1,
// takes the whole row.
QHBoxLayout* sideBySide(QWidget* a, QWidget* b)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    if (a)
        row->addWidget(a, 1, Qt::AlignTop);
    if (b)
        row->addWidget(b, 1, Qt::AlignTop);
    return row;
}

// A dialog's frame: title on top, the form (scrolling when the window is short), Cancel and Save.
struct FormDialog {
    Overlay* overlay;
    QVBoxLayout* form;
    QPushButton* save;
    QScrollArea* scroll;
};

// Keeps a field in view with the message that shows under it: the dialog was sized without the
// message, so the form scrolls by the message's height and its line would sit below the fold.
class KeepInView : public QObject {
public:
    // The filter is parented to the field, so it is deleted together with the field.
    KeepInView(QScrollArea* scroll, AppField* field) : QObject(field), scroll_(scroll), field_(field)
    {
        field->installEventFilter(this);
    }
    // Scrolls until the field is visible, with an 8 px margin above and below.
    void show() { scroll_->ensureWidgetVisible(field_, 0, 8); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The message grows the field; the form has taken its new height by the time the field has.
        if (watched == field_ && event->type() == QEvent::Resize && !field_->error().isEmpty())
            show();
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* scroll_;
    AppField* field_;
};

FormDialog formDialog(QWidget* context, const QString& title, int width, const char* name)
{
    DialogParts parts = dialogParts(title);
    auto* body = new QWidget;
    body->setProperty("kind", QStringLiteral("transparent"));
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    auto* scroll = new QScrollArea;
    ui::keepFocusInView(scroll);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the form when the window allows; scrolls when it does not.
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    parts.body->addWidget(scroll, 1);

    // The maximum width is the caller's width (440 for items, 420 for parties).
    auto* overlay = new Overlay(context, parts.content, {.placement = Overlay::Placement::dialog, .maxWidth = width});
    overlay->setObjectName(QString::fromLatin1(name));
    auto* cancel = textButton(i18n::tr(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("dialog_cancel"));
    // Cancel closes the overlay without calling finish.
    QObject::connect(cancel, &QPushButton::clicked, overlay, &Overlay::dismiss);
    parts.buttons->addWidget(cancel);
    auto* save = filledButton(i18n::tr(QStringLiteral("Save")));
    save->setObjectName(QStringLiteral("dialog_ok"));
    parts.buttons->addWidget(save);
    // Enter in any of the fields saves, as the button does.
    overlay->setMainButton(save);
    return {overlay, form, save, scroll};
}

template <typename Record>
void answerOnClose(Overlay* overlay, QWidget* context, std::function<void(std::optional<Record>)> done)
{
    QObject::connect(overlay, &Overlay::finished, overlay,
                     [window = QPointer<QWidget>(context->window()), done = std::move(done)](const QVariant& v) {
                         if (!done)
                             return;
                         guard(window, i18n::tr(QStringLiteral("Something went wrong")), [&] {
                             // A valid QVariant carries the saved record. An invalid one, as
                             // finish gets for a blank name, becomes nullopt.
                             done(v.isValid() ? std::optional<Record>(v.value<Record>()) : std::nullopt);
                         });
                     });
}

} // namespace

Overlay* quickAddItem(QWidget* context, AppState& state, const QString& name,
                      std::function<void(std::optional<Item>)> added)
{
    // The business is fixed when the dialog opens. The save lambda captures this shared_ptr by
    // value, so it keeps that business and keeps it alive even if the current business changes.
    const std::shared_ptr<const Business> biz = state.biz();
    const bool gst = biz->isGst();
    const quickadd::ItemForm start = quickadd::itemStart(*biz, name);

    FormDialog d = formDialog(context, i18n::tr(QStringLiteral("Add item")), 440, "quick_add_item");
    auto* kind = new Choice(QStringLiteral("Product"), QStringLiteral("Service"), start.service, "quick_kind");
    d.form->addWidget(kind);
    auto* nameField = new AppField(i18n::tr(QStringLiteral("Name")),
                                   {.text = start.name, .autofocus = true, .capitals = AppField::Capitals::words});
    nameField->setObjectName(QStringLiteral("quick_name"));
    d.form->addWidget(nameField);
    auto* sale = new AppField(QStringLiteral("Sale price"), {.number = true, .prefix = QStringLiteral("\u20b9 ")});
    sale->setObjectName(QStringLiteral("quick_sale"));
    auto* purchase = new AppField(QStringLiteral("Purchase price"), {.number = true, .prefix = QStringLiteral("\u20b9 ")});
    purchase->setObjectName(QStringLiteral("quick_purchase"));
    d.form->addLayout(sideBySide(sale, purchase));

    QComboBox* rate = nullptr;
    QWidget* rateBox = nullptr;
    if (gst) {
        rate = new ChoiceList;
        for (double r : constants::gstRates)
            rate->addItem(calc::qtyStr(r) + u'%', r);
        rate->setCurrentIndex(rate->findData(start.taxRate));
        rateBox = labelledList(QStringLiteral("GST %"), rate, "quick_rate");
    }
    auto* unit = new ChoiceList;
    for (const auto& u : constants::uqcByUnit)
        unit->addItem(u.unit.toString());
    unit->setCurrentText(start.unit);
    d.form->addLayout(sideBySide(rateBox, labelledList(QStringLiteral("Unit"), unit, "quick_unit")));

    AppField* hsn = nullptr;
    if (gst) {
        hsn = new AppField(QStringLiteral("HSN code"), {.integer = true});
        hsn->setObjectName(QStringLiteral("quick_hsn"));
        d.form->addWidget(hsn);
        // The label follows the choice at once; the field keeps what was typed.
        kind->changed = [hsn](bool service) {
            if (auto* caption = hsn->findChild<QLabel*>(QStringLiteral("field_label")))
                caption->setText(service ? QStringLiteral("SAC code") : QStringLiteral("HSN code"));
        };
    }

    Overlay* overlay = d.overlay;
    // state is captured by reference, so the caller's AppState must outlive the dialog.
    QObject::connect(d.save, &QPushButton::clicked, overlay, [=, &state] {
        guard(overlay, i18n::tr(QStringLiteral("Could not save")), [&] {
            const quickadd::ItemForm form{.name = nameField->text(),
                                          .service = kind->secondChosen(),
                                          .salePrice = sale->text(),
                                          .purchasePrice = purchase->text(),
                                          .taxRate = rate ? rate->currentData().toDouble() : 0.0,
                                          .unit = unit->currentText(),
                                          .hsn = hsn ? hsn->text() : QString()};
            const auto item = quickadd::saveItem(state.repo(), *biz, form);
            // Reached only when saveItem returns without throwing. A blank name gives an empty
            // QVariant, which the caller receives as nothing.
            overlay->finish(item ? QVariant::fromValue(*item) : QVariant());
        });
    });
    answerOnClose<Item>(overlay, context, std::move(added));
    overlay->open();
    // Focus is given after open, once the dialog and its name field are shown.
    nameField->input()->setFocus();
    return overlay;
}

Overlay* quickAddParty(QWidget* context, AppState& state, const QString& name, const QString& type,
                       std::function<void(std::optional<Party>)> added)
{
    const std::shared_ptr<const Business> biz = state.biz();
    const quickadd::PartyForm start = quickadd::partyStart(name, type);

    FormDialog d = formDialog(context, i18n::tr(QStringLiteral("Add party")), 420, "quick_add_party");
    auto* kind = new Choice(i18n::tr(QStringLiteral("Customer")), i18n::tr(QStringLiteral("Supplier")),
                            start.type == u"supplier", "quick_type");
    d.form->addWidget(kind);
    auto* nameField = new AppField(i18n::tr(QStringLiteral("Name")),
                                   {.text = start.name, .autofocus = true, .capitals = AppField::Capitals::words});
    nameField->setObjectName(QStringLiteral("quick_name"));
    d.form->addWidget(nameField);
    auto* phone = new AppField(i18n::tr(QStringLiteral("Phone")), {.capitals = AppField::Capitals::none});
    phone->setObjectName(QStringLiteral("quick_phone"));
    // lineEdit() may be null, so the dialable-characters hint is only set when there is a line
    // edit; the hint tells on-screen keyboards to offer phone characters.
    if (phone->lineEdit())
        phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    d.form->addWidget(phone);
    auto* gstin = new AppField(i18n::tr(QStringLiteral("GSTIN (optional)")),
                               {.validator = quickadd::gstinError, .capitals = AppField::Capitals::characters});
    gstin->setObjectName(QStringLiteral("quick_gstin"));
    d.form->addWidget(gstin);
    // The helper is kept here so the Save handler can scroll the GSTIN field back into view.
    auto* gstinInView = new KeepInView(d.scroll, gstin);

    Overlay* overlay = d.overlay;
    QObject::connect(d.save, &QPushButton::clicked, overlay, [=, &state] {
        // A wrong GSTIN is shown under its field and the dialog stays open to mend it.
        if (!gstin->validate()) {
            gstin->input()->setFocus();
            gstinInView->show();
            // The line under the field can fall below what a short dialog shows; the toast is always seen.
            toast(overlay, gstin->error(), true);
            return;
        }
        // saveParty repeats the GSTIN check and would throw ValidationError. The validate step
        // above catches the same case first and keeps the message at the field.
        guard(overlay, i18n::tr(QStringLiteral("Could not save")), [&] {
            const quickadd::PartyForm form{.name = nameField->text(),
                                           .type = kind->secondChosen() ? QStringLiteral("supplier") : QStringLiteral("customer"),
                                           .phone = phone->text(),
                                           .gstin = gstin->text()};
            const auto party = quickadd::saveParty(state.repo(), *biz, form);
            overlay->finish(party ? QVariant::fromValue(*party) : QVariant());
        });
    });
    answerOnClose<Party>(overlay, context, std::move(added));
    overlay->open();
    nameField->input()->setFocus();
    return overlay;
}

} // namespace ui
