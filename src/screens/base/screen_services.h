#pragma once
// The screens' composition root: the collaborators every screen and list of the shell may take
// (the connection, the track catalogue, the API client, the live stream), made once by the root
// frame and given to each screen when it is made. Each is a notifying property and null until
// the catalogue start and the login check have set it (and again after a logout). A screen that
// follows a change listens to the property's signal; a screen that waits at start-up polls the
// same object (OwnerPoll), so the push and the poll read one value.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace velmor {
class TrackManager;
class VelmorAPI;
class VelmorLivestream;
}  // namespace velmor

namespace velmor::screens {

class VelmorConnection;

class ScreenServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made once by the root frame.")
    Q_PROPERTY(velmor::screens::VelmorConnection* connection READ connection NOTIFY connectionChanged)
    Q_PROPERTY(velmor::TrackManager* track_manager READ track_manager NOTIFY track_managerChanged)
    // The API client's slot (empty: the screens reach the client through the connection).
    Q_PROPERTY(std::shared_ptr<velmor::VelmorAPI> velmor READ velmor NOTIFY velmorChanged)
    Q_PROPERTY(velmor::VelmorLivestream* livestream READ livestream NOTIFY livestreamChanged)

public:
    explicit ScreenServices(QObject* parent = nullptr) : QObject(parent) {}

    VelmorConnection* connection() const { return connection_; }
    void set_connection(VelmorConnection* connection);
    TrackManager* track_manager() const { return track_manager_; }
    void set_track_manager(TrackManager* manager);
    const std::shared_ptr<VelmorAPI>& velmor() const { return velmor_; }
    void set_velmor(std::shared_ptr<VelmorAPI> velmor);
    VelmorLivestream* livestream() const { return livestream_; }
    void set_livestream(VelmorLivestream* livestream);

signals:
    void connectionChanged();
    void track_managerChanged();
    void velmorChanged();
    void livestreamChanged();

private:
    QPointer<VelmorConnection> connection_;
    QPointer<TrackManager> track_manager_;
    std::shared_ptr<VelmorAPI> velmor_;
    QPointer<VelmorLivestream> livestream_;
};

}  // namespace velmor::screens
