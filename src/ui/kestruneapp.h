#pragma once

#include <QFont>
#include <QWidget>

class AppState;
class Router;

// The root view: shows the router's navigator and follows the device preferences. A change of language
// or text size builds every page again, so that every text is shown anew.
class KestruneApp : public QWidget {
    Q_OBJECT
public:
    KestruneApp(AppState& state, Router& router, QWidget* parent = nullptr);
    ~KestruneApp() override;

private:
    void applyPrefs_();

    AppState& state_;
    Router& router_;
    QFont baseFont_;
    QString lang_;
    double textScale_ = 1.0;
    int themeMode_ = 0;
};
