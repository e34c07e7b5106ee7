/*
 * Shows a full-page barcode scanner inside an overlay. scanBarcode wraps a ScannerPage in a
 * page-placed Overlay and turns the overlay's finished value into the caller's optional answer.
 * ScannerPage opens a camera session and feeds each frame to CameraView. It closes the page with
 * the first non-empty code read, and a camera failure switches the page to the no-camera panel. A
 * code typed into the text prompt closes the page the same way. The page finishes the overlay at
 * most once, guarded by closed_ and the overlay's own finished state, and drops the camera session
 * when the overlay finishes.
 */
#include "ui/pickers/pickers.h"

#include "core/i18n.h"
#include "platform/platform.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The camera's latest picture, cropped to cover the view, under an aiming frame.
class CameraView : public QWidget {
public:
    CameraView() { setObjectName(QStringLiteral("scanner_view")); }
    // Keeps the picture and schedules a repaint; the camera's frame callback calls this with each
    // picture it delivers.
    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!picture_.isNull()) {
            // The picture is scaled to cover the whole widget while keeping its aspect ratio. For
            // example, 640×480 in a 400×400 view becomes 533×400, and the offset (400−533)/2 = −66
            // crops both sides equally.
            const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture_);
        }
        // The aim frame is drawn even before any picture arrives, as a fixed 280×160 rectangle
        // centred in the widget; it does not scale with the view.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        const QRectF aim(QPointF((width() - 280) / 2.0, (height() - 160) / 2.0), QSizeF(280, 160));
        // Inset by one pixel so the 2-pixel pen stays inside the 280×160 area instead of being
        // clipped at its edges.
        p.drawRoundedRect(aim.adjusted(1, 1, -1, -1), 16, 16);
    }

private:
    // Null until the first frame; until then paintEvent shows only black and the aim frame.
    QImage picture_;
};

// What the page shows without a camera: why, and the way to type the code.
QWidget* noCamera(const std::function<void()>& typeCode)
{
    // The message and button sit between two equal stretches, so they stay vertically centred at
    // any height.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("scanner_no_camera"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    auto* text = new QLabel(i18n::tr(QStringLiteral("Camera not available")));
    text->setObjectName(QStringLiteral("scanner_message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: white;"));
    text->setFont(theme::current().font(theme::Text::titleMedium));
    column->addWidget(text);
    column->addSpacing(16);
    auto* type = outlinedButton(QStringLiteral("Type code"), Icon::keyboard);
    type->setObjectName(QStringLiteral("scanner_type_code"));
    setFixedIcon(type, Icon::keyboard, Qt::white);
    type->setStyleSheet(QStringLiteral("color: white; border-color: white; background: transparent;"));
    // box is the connection context, so typeCode is no longer called once the box is deleted.
    QObject::connect(type, &QPushButton::clicked, box, typeCode);
    column->addWidget(type, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// An icon button with an object name for lookup, its icon fixed white so it shows on the black
// bar.
QToolButton* barButton(Icon icon, const QString& tooltip, const char* name)
{
    auto* button = iconButton(icon, tooltip);
    button->setObjectName(QString::fromLatin1(name));
    setFixedIcon(button, icon, Qt::white);
    return button;
}

// The page: a black bar (back, title, torch, keyboard) over the camera view. It answers once: the
// first non-empty code read or typed; the camera goes when the page closes.
class ScannerPage : public QWidget {
public:
    ScannerPage(Overlay* page, platform::BarcodeScanner& scanner) : page_(page)
    {
        setObjectName(QStringLiteral("scanner_page"));
        // Without WA_StyledBackground a plain QWidget would not paint the black background from
        // its style sheet.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QWidget#scanner_page { background: black; }"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(8, 8, 8, 8);
        auto* back = barButton(Icon::back, i18n::tr(QStringLiteral("Close")), "scanner_back");
        // Back dismisses the overlay directly and does not go through close_.
        connect(back, &QToolButton::clicked, page, &Overlay::dismiss);
        bar->addWidget(back);
        auto* title = new QLabel(i18n::tr(QStringLiteral("Scan barcode")));
        title->setObjectName(QStringLiteral("scanner_title"));
        title->setStyleSheet(QStringLiteral("color: white;"));
        title->setFont(theme::current().font(t().size(theme::Text::titleLarge), QFont::DemiBold));
        bar->addWidget(title, 1);
        torch_ = barButton(Icon::flash, i18n::tr(QStringLiteral("Torch")), "scanner_torch");
        torch_->setCheckable(true);
        bar->addWidget(torch_);
        auto* keyboard = barButton(Icon::keyboard, QStringLiteral("Type code"), "scanner_keyboard");
        connect(keyboard, &QToolButton::clicked, this, [this] { typeCode_(); });
        bar->addWidget(keyboard);
        column->addLayout(bar);

        // The stack's index 0 is the live view and index 1 is the no-camera panel; showNoCamera_
        // switches to index 1.
        view_ = new CameraView;
        stack_ = new QStackedWidget;
        stack_->addWidget(view_);
        stack_->addWidget(noCamera([this] { typeCode_(); }));
        column->addWidget(stack_, 1);

        // The callbacks capture this. A null session and the failed callback both lead to
        // showNoCamera_.
        camera_ = scanner.openCamera({
            .frame = [this](const QImage& picture) { view_->setPicture(picture); },
            .codes = [this](const QStringList& codes) { detected_(codes); },
            .failed = [this](const QString&) { showNoCamera_(); },
        });
        if (!camera_)
            showNoCamera_();
        // The torch shows only while a session exists and reports torch support; showNoCamera_
        // hides it again.
        torch_->setVisible(camera_ && camera_->torchSupported());
        // setTorch is called only while a session exists, but the icon follows the checked state
        // either way.
        connect(torch_, &QToolButton::toggled, this, [this](bool on) {
            if (camera_)
                camera_->setTorch(on);
            setFixedIcon(torch_, Icon::flash, Qt::white, on);
        });
        // Closing, however it happens, lets the camera go at once.
        connect(page, &Overlay::finished, this, [this] { camera_.reset(); });
    }

private:
    static const theme::Theme& t() { return theme::current(); }

    // Only the first code counts. An empty list or an empty first code leaves the page open and
    // scanning.
    void detected_(const QStringList& codes)
    {
        if (codes.isEmpty() || codes.first().isEmpty())
            return;
        close_(codes.first());
    }

    // Both checks keep the answer single. closed_ covers a second code arriving before the overlay
    // reports it is finished, and isFinished covers a page that was dismissed in the meantime.
    void close_(const QString& code)
    {
        if (closed_ || page_->isFinished())
            return;
        closed_ = true;
        page_->finish(code);
    }

    void showNoCamera_()
    {
        // The session is released before the panel shows. Calling this again with no session only
        // resets an empty pointer.
        camera_.reset();
        torch_->hide();
        stack_->setCurrentIndex(1);
    }

    void typeCode_()
    {
        // The prompt answers later, possibly after this page is gone, so the callback holds a
        // QPointer and does nothing once it is null. A cancelled or empty entry leaves the page
        // open.
        const QPointer<ScannerPage> alive(this);
        promptText(window(), QStringLiteral("Type code"), QStringLiteral("Barcode"),
                   [alive](std::optional<QString> code) {
                       if (alive && code && !code->isEmpty())
                           alive->close_(*code);
                   },
                   {.ok = QStringLiteral("OK")});
    }

    // Not owned: the overlay this page sits in, which close_ finishes with the code.
    Overlay* page_;
    // Reset on a camera failure or when the overlay finishes, which releases the camera.
    std::unique_ptr<platform::CameraSession> camera_;
    CameraView* view_;
    QStackedWidget* stack_;
    QToolButton* torch_;
    // Together with isFinished, this makes close_ finish the overlay at most once.
    bool closed_ = false; // set once the page closed itself with a code
};

} // namespace

// Builds and opens the overlay and returns it at once. scanned is called later from the overlay's
// finished signal, with the code or nullopt.
Overlay* scanBarcode(QWidget* context, platform::BarcodeScanner& scanner,
                     std::function<void(std::optional<QString>)> scanned)
{
    // A margin-free wrapper that the overlay takes as its content.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new Overlay(context, holder, {.placement = Overlay::Placement::page});
    page->setObjectName(QStringLiteral("scanner"));
    // ScannerPage connects its own finished handler, which resets the camera, before the one
    // below, so Qt runs it first.
    column->addWidget(new ScannerPage(page, scanner));
    QObject::connect(page, &Overlay::finished, page,
                     [window = QPointer<QWidget>(context->window()), scanned = std::move(scanned)](const QVariant& v) {
                         if (!scanned)
                             return;
                         // scanned runs through guard, which is given the window and a "Something
                         // went wrong" message.
                         guard(window, i18n::tr(QStringLiteral("Something went wrong")), [&] {
                             scanned(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
                         });
                     });
    page->open();
    return page;
}

} // namespace ui
