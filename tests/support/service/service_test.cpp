/*
 * Runs the in-process service that a test class talks to and puts it back to a known state between
 * cases. start_service() creates dev_ and token_, on which the other instance methods rely, so it
 * has to come first. The preparing methods then reset the server and the registration, and the
 * request readers turn the server's log into values a test can compare.
 */
#include "support/service/service_test.h"

#include "service/api/registration.h"
#include "service/api/types/records.h"
#include "devservice/eventbus.h"
#include "devservice/socketio_server.h"
#include "support/qtest_lean.h"

namespace velmor::testing {

namespace {

VelmorToken accepted_token(const dev::DevService& service) {
    VelmorToken token;
    token.token = service.valid_token().toStdString();
    token.token_type = "Bearer";
    return token;
}

}  // namespace

void ServiceTest::start_service() {
    dev_ = std::make_unique<dev::DevServiceThread>();
    token_ = TokenHolder::make(accepted_token(service()));
}

// Clearing the log comes last, so requests logged during the set-up don't count towards the case.
void ServiceTest::prepare_service(const std::string& app_id, const std::string& secret) {
    register_velmor_application(app_id, secret, base(), BACKEND_REST);
    // The devservice's live servers, named as the demo's deployment names them.
    std::vector<std::string> live;
    // Either live server may be absent (a null pointer) and then adds no host.
    if (service().socketio()) live.push_back(service().socketio()->url().toString().toStdString());
    if (service().eventbus()) live.push_back(service().eventbus()->url().toString().toStdString());
    set_deployment_token_hosts(std::move(live));
    token_->set(accepted_token(service()));
    service().set_delay_ms(0);
    service().set_status_mode(dev::StatusMode::RestOnly);
    service().seed(QStringLiteral("demo"));
    service().clear_received();
}

void ServiceTest::backend_rows() {
    QTest::addColumn<bool>("graphql");
    QTest::newRow("rest") << false;
    QTest::newRow("graphql") << true;
}

// Needs the global row from backend_rows(). The registration follows prepare_service(), which
// registers the same app id as REST.
void ServiceTest::prepare_service_on_row() {
    QFETCH_GLOBAL(bool, graphql);
    graphql_ = graphql;
    prepare_service();
    register_velmor_application("app", "", base(), graphql ? BACKEND_GRAPHQL : BACKEND_REST, url("/graphql/"));
}

// Leaves dev_ in place: the server object lives until the test object goes.
void ServiceTest::stop_service() {
    service().set_delay_ms(0);
    set_deployment_token_hosts({});
    unregister_velmor_application();
}

dev::DevService& ServiceTest::service() const { return dev_->service(); }

std::string ServiceTest::base() const { return dev_->base_url().toString().toStdString(); }

std::string ServiceTest::url(const std::string& path) const { return base() + path; }

Json ServiceTest::last_received() const {
    const Json all = service().received();
    return all.empty() ? Json() : all.back();
}

// Method GET, path /a and query x=1 give "GET /a?x=1"; an empty query adds no question mark.
Json ServiceTest::paths_received() const {
    Json out = Json::array();
    for (const Json& r : service().received()) {
        const std::string query = r["query"].get<std::string>();
        out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>() +
                      (query.empty() ? "" : "?" + query));
    }
    return out;
}

}  // namespace velmor::testing
