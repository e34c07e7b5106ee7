/*
 * Checks the business-profile form with no window shown. It covers each field validator on typical
 * shop-owner input and how a GSTIN sets the state code and PAN. It checks that the form turns back
 * into a Business with upper-cased identifiers, and that save refuses bad fields without touching
 * the audit log. It also checks that picture copying keeps only files that load as images. Forms
 * come from ProfileForm::load, are changed through text, setGstin, gstType and stateCode, and are
 * read back through value, errors and business.
 */
#include "core/errors.h"
#include "features/appfixture.h"
#include "features/settings/profileform.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using settings::ProfileForm;

// Every validator is a static function that returns an empty string for accepted text and a
// message otherwise. Empty mobile and email count as accepted, so those fields are optional, while
// a blank business name is refused.
TEST(ProfileForm, ValidatorsTakeWhatAShopOwnerTypes)
{
    using Rule = QString (*)(const QString&);
    // A case table lets one loop drive all validators; the name is streamed into the failure so a
    // broken row can be found.
    const struct {
        const char* name;
        Rule rule;
        QString text;
        QString message; // empty: accepted
    } cases[] = {
        {"ten digits with a space", &ProfileForm::mobileError, QStringLiteral("98765 43210"), {}},
        {"five digits", &ProfileForm::mobileError, QStringLiteral("98765"), QStringLiteral("Enter a 10 digit mobile number")},
        {"empty mobile", &ProfileForm::mobileError, QString(), {}},
        {"with +91", &ProfileForm::mobileError, QStringLiteral("+91 98765 43210"), {}},
        {"at but no dot", &ProfileForm::emailError, QStringLiteral("ram@shop"), QStringLiteral("This email does not look right")},
        {"dot before at", &ProfileForm::emailError, QStringLiteral("ram.k@shop"), {}},
        {"empty email", &ProfileForm::emailError, QStringLiteral("  "), {}},
        {"lower-case PAN", &ProfileForm::panError, QStringLiteral("abcde1234f"), {}},
        {"short PAN", &ProfileForm::panError, QStringLiteral("ABCDE1234"), QStringLiteral("PAN should look like ABCDE1234F")},
        {"PIN code", &ProfileForm::pincodeError, QStringLiteral("411001"), {}},
        {"PIN code from 0", &ProfileForm::pincodeError, QStringLiteral("011001"), QStringLiteral("PIN code has 6 digits")},
        {"PIN code of 5", &ProfileForm::pincodeError, QStringLiteral("41100"), QStringLiteral("PIN code has 6 digits")},
        {"UPI", &ProfileForm::upiError, QStringLiteral("ram@okaxis"), {}},
        {"UPI without at", &ProfileForm::upiError, QStringLiteral("ramokaxis"), QStringLiteral("UPI ID should look like name@bank")},
        {"lower-case IFSC", &ProfileForm::ifscError, QStringLiteral("sbin0001234"), {}},
        {"IFSC without the 0", &ProfileForm::ifscError, QStringLiteral("SBIN1001234"), QStringLiteral("IFSC should look like SBIN0001234")},
        {"GSTIN", &ProfileForm::gstinError, QStringLiteral("27aapfu0939f1zv"), {}},
        {"GSTIN bad check", &ProfileForm::gstinError, QStringLiteral("27AAPFU0939F1ZA"), QStringLiteral("This GSTIN does not look right")},
        {"blank name", &ProfileForm::nameError, QStringLiteral("   "), QStringLiteral("Enter your business name")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rule(c.text), c.message) << c.name;
}

// The form starts with state 09 and category Toys, so the GSTIN's effect on the state can be seen.
TEST(ProfileForm, GstinChoosesTheStateFillsAnEmptyPanAndIsStoredUpperCased)
{
    ProfileForm f = ProfileForm::load(Business{.id = QStringLiteral("b1"), .name = QStringLiteral("Ram Stores"),
                                               .stateCode = QStringLiteral("09"), .category = QStringLiteral("Toys")});
    // Loading maps a category not in the form's own list to Other, and business() keeps that
    // value.
    EXPECT_EQ(f.category, QStringLiteral("Other")); // a category outside the list
    // The first two characters of this GSTIN set stateCode to 27, and characters three to twelve
    // fill the still-empty PAN.
    f.setGstin(QStringLiteral("27aapfu0939f1zv"));
    EXPECT_EQ(f.stateCode, QStringLiteral("27"));
    EXPECT_EQ(f.value(QStringLiteral("pan")), QStringLiteral("AAPFU0939F"));
    // IFSC is typed in lower case here; errors() accepts it and business() returns it upper-cased.
    f.text.insert(QStringLiteral("ifsc"), QStringLiteral("sbin0001234"));
    EXPECT_TRUE(f.errors().isEmpty());
    const Business b = f.business();
    EXPECT_EQ(b.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(b.pan, QStringLiteral("AAPFU0939F"));
    EXPECT_EQ(b.bankIfsc, QStringLiteral("SBIN0001234"));
    EXPECT_EQ(b.stateCode, QStringLiteral("27"));
    EXPECT_EQ(b.category, QStringLiteral("Other"));

    // Not registered: no GSTIN stored and the state chosen by hand kept.
    f.gstType = QStringLiteral("none");
    // With gstType none, business() drops the GSTIN and keeps a state picked by hand instead of
    // taking it from the GSTIN.
    f.stateCode = QStringLiteral("09");
    EXPECT_EQ(f.business().gstin, std::nullopt);
    EXPECT_EQ(f.business().stateCode, QStringLiteral("09"));
    // A PAN already typed is never overwritten.
    f.text.insert(QStringLiteral("pan"), QStringLiteral("ZZZZZ9999Z"));
    // setGstin is called again with a different PAN already in text, to show it only fills an
    // empty PAN.
    f.setGstin(QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(f.value(QStringLiteral("pan")), QStringLiteral("ZZZZZ9999Z"));
}

TEST(ProfileForm, SavingWritesTheRowAndOneAuditEntry)
{
    AppFixture app;
    const QString id = app.addBusiness(QStringLiteral("Ram Stores"));
    // The count before saving is taken because addBusiness may already have written audit entries.
    const int before = static_cast<int>(app.repo->auditLog(id).size());
    ProfileForm f = ProfileForm::load(*app.repo->business(id));
    f.text.insert(QStringLiteral("pan"), QStringLiteral("abcde1234f"));
    f.text.insert(QStringLiteral("phone"), QStringLiteral("98765"));
    // A five-digit phone makes save throw ValidationError; the next check shows nothing reached
    // the audit log.
    EXPECT_THROW(f.save(*app.repo), ValidationError);
    EXPECT_EQ(app.repo->auditLog(id).size(), before);
    // Surrounding blanks are added to show save trims the phone before storing it.
    f.text.insert(QStringLiteral("phone"), QStringLiteral(" 98765 43210 "));
    f.save(*app.repo);
    const Business saved = *app.repo->business(id);
    EXPECT_EQ(saved.pan, QStringLiteral("ABCDE1234F"));
    EXPECT_EQ(saved.phone, QStringLiteral("98765 43210"));
    const auto log = app.repo->auditLog(id);
    // One successful save adds exactly one audit entry, and the newest entry comes first in the
    // log.
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.first().value(QStringLiteral("summary")).toString(), QStringLiteral("Business profile updated"));
}

TEST(ProfileForm, OnlyReadablePicturesAreCopiedIntoTheImagesFolder)
{
    testenv::TempDir dir;
    const QString images = dir.file("support/images");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.file("Stamp.JPG"), "JPG"));
    // The copy is named kind-businessId-stamp with a lower-case extension, so Stamp.JPG with stamp
    // 1700000000000 becomes sign-b1-1700000000000.jpg.
    const QString copy = settings::copyImageInto(dir.file("Stamp.JPG"), images, QStringLiteral("b1"), QStringLiteral("sign"), 1700000000000);
    EXPECT_EQ(copy, images + QStringLiteral("/sign-b1-1700000000000.jpg"));
    EXPECT_TRUE(QFile::exists(copy));

    QFile fake(dir.file("notes.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("this is not a picture");
    fake.close();
    QFile script(dir.file("run.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    // Text saved as .png, a shell script and a missing file must each throw ValidationError. The
    // check goes by content, not by extension.
    for (const char* bad : {"notes.png", "run.sh", "missing.png"}) {
        EXPECT_THROW((void)settings::copyImageInto(dir.file(bad), images, QStringLiteral("b1"), QStringLiteral("logo"), 1), ValidationError)
            << bad;
    }
    // Only the one real picture is left in the folder, so refused files leave nothing behind.
    EXPECT_EQ(QDir(images).entryList(QDir::Files).size(), 1);
}

} // namespace
