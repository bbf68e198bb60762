/*
 * Brings up one ghost service from the bottom and takes it down again, and makes the records and
 * upload bodies tests send to it. The constructor creates certificates, opens the store, wraps it
 * in the decorator, puts the service on top and passes each HTTP request to that service. When
 * certificates or store fail, it records a test failure and returns with server_ still null, which
 * Port and Stop check for.
 */
#include "tests/server/http_test_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"
#include "server/http/tls_setup.h"

namespace ghostd::test {

TestGhostd::TestGhostd(Backend backend, TestServerSettings settings) {
    static std::atomic<int> counter{0};
    // Process id and counter together give each instance its own folder, also when one test runs
    // several servers.
    folder_ = std::filesystem::temp_directory_path() /
              ("ghostd_http_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    auto tls = EnsureLocalTls(folder_.string());
    if (!tls.ok()) {
        ADD_FAILURE() << tls.error().message;
        return;
    }
    caFile_ = tls->caFile;
    if (!settings.store) db_ = std::make_unique<TestDatabase>(backend);
    auto store = GhostStore::Open(settings.store ? *settings.store : db_->Options());
    if (!store.ok()) {
        ADD_FAILURE() << store.error().message;
        return;
    }
    store_ = std::move(store.value());
    decorator_ = std::make_unique<StoreDecorator>(*store_);
    service_ = std::make_unique<GhostService>(*decorator_, settings.service,
                                              settings.clock ? settings.clock : MonotonicClock(SteadyNowMs));
    HttpServerOptions http = settings.http;
    http.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, which Port and BaseUrl then report.
    http.port = 0;
    if (http.threads == 0) http.threads = 2;
    http.certFile = tls->certFile;
    http.keyFile = tls->keyFile;
    server_ = std::make_unique<HttpServer>(
        http, [this](HttpRequest r, HttpReply reply) { service_->HandleAsync(std::move(r), std::move(reply)); });
    // The callback reads server_, so it is set once the server exists and before Start lets
    // requests in.
    service_->SetTransportGauges([this] { return server_->Gauges(); });
    if (auto started = server_->Start(); !started.ok()) ADD_FAILURE() << started.error().message;
}

TestGhostd::~TestGhostd() {
    Stop();
    // Null after a failed setup. The service is then destroyed before the store it works on, and
    // the store before its database.
    if (store_) store_->Close();
    service_.reset();
    store_.reset();
    db_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TestGhostd::BaseUrl() const {
    return "https://localhost:" + std::to_string(Port());
}

void TestGhostd::Stop() {
    if (server_) server_->Stop();
}

echo::game::GhostData MakeRecord(const std::string& mapid, const std::string& nick, const std::string& type,
                                 int samples) {
    echo::game::GhostData record;
    record.nick = nick;
    record.mapname = mapid;
    record.mapid = mapid;
    record.flag = "goFlag";
    record.time = 0;
    record.len = samples;
    record.distance = 250;
    record.type = type;
    // One sample per count keeps len equal to the number of moves; sample 2 is x 200, y 1500, z
    // -14.
    for (int i = 0; i < samples; ++i) {
        echo::game::GhostPos pos;
        pos.x = i * 100;
        pos.y = 1500;
        pos.z = -i * 7;
        pos.ry = 707;
        pos.rw = -707;
        record.moves.push_back(pos);
    }
    return record;
}

std::string RecordText(const echo::game::GhostData& record) {
    return echo::json::ToJson(record);
}

std::string UploadBody(const echo::game::GhostData& record, const std::string& fileText, const std::string& version) {
    return echo::json::ToJson(echo::game::UploadPayload::From(record, version, fileText));
}

}  // namespace ghostd::test
