#include "screens/seams/catalogues.h"

namespace velmor::screens {

EmptyTrackCatalogue::EmptyTrackCatalogue(QString user_dir_, QString base_dir_, QObject* parent)
    : TrackCatalogue(parent), user_dir(std::move(user_dir_)), base_dir(std::move(base_dir_)) {}

void EmptyTrackCatalogue::init(CatalogueProgressCallback, CatalogueDoneCallback success, CatalogueFailureCallback) {
    // Calling an empty std::function throws, so the test lets callers pass none.
    if (success) success();
}

void EmptyTrackCatalogue::set_velmor_token(const std::optional<VelmorToken>& token) { has_token_ = token.has_value(); }

EmptyPresetCatalogue::EmptyPresetCatalogue(QString user_dir_, QString base_dir_, QObject* parent)
    : PresetCatalogue(parent), user_dir(std::move(user_dir_)), base_dir(std::move(base_dir_)) {}

void EmptyPresetCatalogue::init(CatalogueProgressCallback, CatalogueDoneCallback success, CatalogueFailureCallback) {
    if (success) success();
}

void EmptyPresetCatalogue::set_velmor_token(const std::optional<VelmorToken>& token) { has_token_ = token.has_value(); }

}  // namespace velmor::screens
