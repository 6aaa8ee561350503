#pragma once
// Seam: the track and preset catalogues that the application owns for the whole run and the
// root frame starts on its first frame. The catalogues themselves are built elsewhere; until
// then the empty catalogues below stand in: they load nothing and report success at once.

#include "service/api/types/records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace velmor::screens {

// Progress of a catalogue load: count, total and message, each optional.
struct CatalogueProgress {
    std::optional<long long> count;
    std::optional<long long> total;
    QString message;
};
using CatalogueProgressCallback = std::function<void(const CatalogueProgress&)>;
using CatalogueDoneCallback = std::function<void()>;
using CatalogueFailureCallback = std::function<void(const QString& details)>;

class Catalogue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Loads the catalogue; the callbacks may come from a worker thread.
    virtual void init(CatalogueProgressCallback progress, CatalogueDoneCallback success,
                      CatalogueFailureCallback failure) = 0;
    // The login token of the run (null at logout).
    virtual void set_velmor_token(const std::optional<VelmorToken>& token) = 0;
};

class TrackCatalogue : public Catalogue {
    Q_OBJECT
public:
    using Catalogue::Catalogue;
    // True when the catalogue must download every track from the service (GraphQL form).
    virtual bool needs_graphql_full_download() const = 0;
};

class PresetCatalogue : public Catalogue {
    Q_OBJECT
public:
    using Catalogue::Catalogue;
};

// Stand-ins: nothing loaded, success reported at once on the calling thread.
class EmptyTrackCatalogue : public TrackCatalogue {
    Q_OBJECT
public:
    EmptyTrackCatalogue(QString user_dir, QString base_dir, QObject* parent = nullptr);
    void init(CatalogueProgressCallback progress, CatalogueDoneCallback success,
              CatalogueFailureCallback failure) override;
    void set_velmor_token(const std::optional<VelmorToken>& token) override;
    bool needs_graphql_full_download() const override { return false; }
    bool has_token() const { return has_token_; }

    const QString user_dir;
    const QString base_dir;

private:
    bool has_token_ = false;
};

class EmptyPresetCatalogue : public PresetCatalogue {
    Q_OBJECT
public:
    EmptyPresetCatalogue(QString user_dir, QString base_dir, QObject* parent = nullptr);
    void init(CatalogueProgressCallback progress, CatalogueDoneCallback success,
              CatalogueFailureCallback failure) override;
    void set_velmor_token(const std::optional<VelmorToken>& token) override;
    bool has_token() const { return has_token_; }

    const QString user_dir;
    const QString base_dir;

private:
    bool has_token_ = false;
};

}  // namespace velmor::screens
