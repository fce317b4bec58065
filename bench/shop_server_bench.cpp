// The local shop under load, over loopback in this thread's event loop as
// the program runs it: name images per second with 8 clients asking at once,
// and the time to one name image while idle connections are held open
// (Arg = how many; half of them stopped in the middle of a request head), and
// when clients that never finish a request are dropped.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

#include "shop/shop_server.h"
#include "sources/name_request.h"

using namespace hanko;

namespace {

QByteArray nameImageRequest(int i)
{
    // A different name each time: nothing on either side can reuse an answer.
    const NameRequest r{QStringLiteral("山田%1").arg(i % 100), QStringLiteral("太郎"), i % 6, i % 3,
                        QStringLiteral("15")};
    const QByteArray url = nameImageUrl(QStringLiteral("http://127.0.0.1"), r);
    return "GET " + url.mid(url.indexOf('/', 7)) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: bench\r\nConnection: keep-alive\r\n\r\n";
}

// Sends the requests at once, one connection each, and waits for every answer.
bool askAll(const ShopServer &server, const std::vector<QByteArray> &requests)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int pending = int(requests.size());
    bool allOk = true;
    QEventLoop loop;
    for (const QByteArray &req : requests) {
        auto s = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = s.get();
        auto answer = std::make_shared<QByteArray>();
        QObject::connect(raw, &QTcpSocket::connected, [raw, req] { raw->write(req); });
        QObject::connect(raw, &QTcpSocket::readyRead, [raw, answer] { *answer += raw->readAll(); });
        QObject::connect(raw, &QTcpSocket::disconnected, [&, answer] {
            allOk = allOk && answer->startsWith("HTTP/1.1 200 ");
            if (--pending == 0)
                loop.quit();
        });
        raw->connectToHost(QHostAddress::LocalHost, server.port());
        sockets.push_back(std::move(s));
    }
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (pending > 0)
        loop.exec();
    return pending == 0 && allOk;
}

void nameImagesBy8Clients(benchmark::State &state)
{
    QTemporaryDir dir;
    ShopServer server(dir.path());
    server.listen(0);
    int n = 0;
    for (auto _ : state) {
        std::vector<QByteArray> batch;
        for (int c = 0; c < 8; ++c)
            batch.push_back(nameImageRequest(n++));
        if (!askAll(server, batch))
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(nameImagesBy8Clients)->Unit(benchmark::kMillisecond)->UseRealTime();

void oneNameImageBesideIdle(benchmark::State &state)
{
    QTemporaryDir dir;
    ShopServer server(dir.path());
    server.setIdleTimeout(3600000);
    server.setRequestTimeout(3600000);
    server.listen(0);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < state.range(0); ++i) {
        auto s = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = s.get();
        if (i % 2)
            QObject::connect(raw, &QTcpSocket::connected, [raw] { raw->write("GET /syotaiimage2.php?sei="); });
        raw->connectToHost(QHostAddress::LocalHost, server.port());
        idle.push_back(std::move(s));
    }
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (server.openConnections() == int(state.range(0)))
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (server.openConnections() != int(state.range(0)))
        state.SkipWithError("the idle connections did not open");
    int n = 0;
    for (auto _ : state) {
        if (!askAll(server, {nameImageRequest(n++)}))
            state.SkipWithError("the request failed");
    }
    if (server.openConnections() != int(state.range(0)))
        state.SkipWithError("an idle connection was dropped");
}
BENCHMARK(oneNameImageBesideIdle)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// How long a client lasts that never finishes its request: silent (Arg 0,
// dropped at the idle time, 400 ms) or trickling a byte every 20 ms (Arg 1,
// dropped at the request time, 800 ms). Neither should go early; Qt's coarse
// timers may fire up to 5 % before their time.
void clientDroppedAtItsTimeout(benchmark::State &state)
{
    const bool trickling = state.range(0) == 1;
    QTemporaryDir dir;
    ShopServer server(dir.path());
    server.setIdleTimeout(trickling ? 300000 : 400);
    server.setRequestTimeout(trickling ? 800 : 300000);
    server.listen(0);
    for (auto _ : state) {
        QTcpSocket client;
        QEventLoop loop;
        QTimer drip;
        QObject::connect(&client, &QTcpSocket::connected, [&] {
            client.write("POST /upload/strtoimg2.php HTTP/1.1\r\nX: ");
            if (trickling)
                drip.start(20);
        });
        QObject::connect(&drip, &QTimer::timeout, [&] { client.write("a"); });
        QObject::connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        client.connectToHost(QHostAddress::LocalHost, server.port());
        loop.exec();
        if (client.state() != QAbstractSocket::UnconnectedState)
            state.SkipWithError("the client was not dropped");
    }
}
BENCHMARK(clientDroppedAtItsTimeout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) { return hanko::bench::runBenchmarks<QGuiApplication>(argc, argv); }
