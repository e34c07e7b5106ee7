#pragma once

#include "features/settings/settingscatalog.h"

// The view builder of every settings section, one per file (appearancesection.cpp, ...). A section is
// added by defining its builder in its own file, listing the file in CMakeLists.txt and putting the
// builder in its catalogue row (settingscatalog.cpp) in place of nullptr. Each builder gets the current
// business's id and builds the section for it; the frame builds it again for another business.
namespace settings {

QWidget* buildBusinessSection(const AppContext& ctx, const QString& businessId);   // demo banner above the profile
QWidget* buildBusinessesSection(const AppContext& ctx, const QString& businessId);
QWidget* buildInvoiceSection(const AppContext& ctx, const QString& businessId);
QWidget* buildFeaturesSection(const AppContext& ctx, const QString& businessId);
QWidget* buildGodownsSection(const AppContext& ctx, const QString& businessId);
QWidget* buildCategoriesSection(const AppContext& ctx, const QString& businessId);
QWidget* buildBackupSection(const AppContext& ctx, const QString& businessId);
QWidget* buildSecuritySection(const AppContext& ctx, const QString& businessId);
QWidget* buildRecycleBinSection(const AppContext& ctx, const QString& businessId);
QWidget* buildAuditSection(const AppContext& ctx, const QString& businessId);
QWidget* buildAppearanceSection(const AppContext& ctx, const QString& businessId);
QWidget* buildShortcutsSection(const AppContext& ctx, const QString& businessId);
QWidget* buildAboutSection(const AppContext& ctx, const QString& businessId);

// The sample-shop banner above the hub's list (demoBannerBuilder returns it once it exists).
QWidget* buildDemoBanner(const AppContext& ctx, const QString& businessId);

} // namespace settings
