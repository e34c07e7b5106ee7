#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test executable starts here: headless, with test-mode standard paths so that no test ever
// touches a user's data, and with the product's locale.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KestruneTests"));
    QApplication::setApplicationName(QStringLiteral("KestruneTests"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::India));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
