#pragma once
// The set-up of a test that talks to the service: the devservice on a thread of its own (real
// HTTP on 127.0.0.1, a free port), a token it accepts, the addresses a test needs, and the
// application registered against it. A test class derives from QObject and ServiceTest, calls
// start_service() in initTestCase(), prepare_service() in init() and stop_service() in
// cleanupTestCase() (on both forms: backend_rows() and prepare_service_on_row()). Part of velmor_service_testkit: link that, not velmor_testkit alone.
#include "core/json.h"
#include "devservice/devservice.h"
#include "service/api/token_holder.h"

#include <memory>
#include <string>

namespace velmor::testing {

class ServiceTest {
protected:
    // Starts the devservice with the demo data and makes token_ (a Bearer token it accepts).
    void start_service();
    // Before each case: the application registered under app_id and secret against the
    // devservice (REST), token_ holding the accepted token again, no delay, the REST-only status,
    // the demo data anew and an empty request log.
    void prepare_service(const std::string& app_id = "app", const std::string& secret = "");
    // After the last case: no delay left behind, the application unregistered.
    void stop_service();
    // A test that runs every case on both forms of the service: backend_rows() in
    // initTestCase_data() gives the rows "rest" and "graphql"; prepare_service_on_row() in init()
    // is prepare_service() with the application registered on the row's form (GraphQL at the
    // devservice's /graphql/ address), and graphql_ says which form the case runs on.
    static void backend_rows();
    void prepare_service_on_row();

    dev::DevService& service() const;
    // "http://127.0.0.1:<port>" (no trailing slash) and an address below it.
    std::string base() const;
    std::string url(const std::string& path) const;
    // The last request the devservice received (null when none).
    Json last_received() const;
    // The requests received as "METHOD /path?query" lines, oldest first.
    Json paths_received() const;

    std::unique_ptr<dev::DevServiceThread> dev_;
    TokenHolderPtr token_;
    bool graphql_ = false;
};

}  // namespace velmor::testing
