#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "shop/shop_server.h"
#include "sources/name_request.h"
#include "sources/web_image.h"
#include "test_support.h"

using namespace hanko;

namespace {


// A raw client that keeps what it is answered and notices being dropped.
struct RawClient {
    explicit RawClient(quint16 port, QByteArray send = {}) : toSend(std::move(send))
    {
        QObject::connect(&socket, &QTcpSocket::connected, [this] {
            connected = true;
            if (!toSend.isEmpty())
                socket.write(toSend);
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { answer += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { dropped = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] {
            if (socket.error() != QAbstractSocket::SocketTimeoutError)
                dropped = true;
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    QTcpSocket socket;
    QByteArray toSend, answer;
    bool connected = false, dropped = false;
};

using Clients = std::vector<std::unique_ptr<RawClient>>;

// Idle clients, half of them stopped in the middle of a request head.
Clients openIdle(const ShopServer &server, int n)
{
    Clients out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::make_unique<RawClient>(server.port(),
                                                  i % 2 ? QByteArray("GET /syotaiimage2.php?sei=") : QByteArray()));
    return out;
}

int countIf(const Clients &clients, bool RawClient::*flag)
{
    return int(std::count_if(clients.begin(), clients.end(), [&](const auto &c) { return (*c).*flag; }));
}

WebImage nameImage(const ShopServer &server)
{
    const NameRequest r{QStringLiteral("山田"), QStringLiteral("太郎"), 0, 0, QStringLiteral("15")};
    return ReadImageFromWeb(nameImageUrl(server.baseUrl(), r), 60000);
}

class ShopServerLoad : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(0)); }
    QTemporaryDir dir;
    ShopServer server{dir.filePath(QStringLiteral("orders"))};
};

} // namespace

TEST_F(ShopServerLoad, FiftyIdleConnectionsDoNotHoldUpANameImage)
{
    server.setIdleTimeout(300000); // nobody is dropped while the test runs
    const Clients idle = openIdle(server, 50);
    ASSERT_TRUE(test::waitFor([&] { return server.openConnections() == 50 && countIf(idle, &RawClient::connected) == 50; }));

    const WebImage got = nameImage(server);
    ASSERT_EQ(got.status, WebImage::Ok) << got.detail.toStdString();
    EXPECT_EQ(got.image.size(), QSize(340, 340));
    // The idle ones were held, not dropped to make room.
    EXPECT_EQ(countIf(idle, &RawClient::dropped), 0);
    // The name image's own connection closes once its answer is read.
    EXPECT_TRUE(test::waitFor([&] { return server.openConnections() == 50; })) << server.openConnections();
    EXPECT_EQ(countIf(idle, &RawClient::dropped), 0);
}

TEST_F(ShopServerLoad, WhenAllSlotsAreTakenTheConnectionIdleLongestGivesWay)
{
    server.setIdleTimeout(300000);
    server.setEvictAfter(300000);
    const int limit = ShopServer::kMaxConnections;
    Clients held = openIdle(server, limit);
    ASSERT_TRUE(test::waitFor([&] { return server.openConnections() == limit && countIf(held, &RawClient::connected) == limit; }));

    // Nobody idle long enough: the newcomer reads a 503 that tells it to come back.
    RawClient early(server.port(), "GET /upload/inzai2.php HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::waitFor([&] { return early.dropped; }));
    EXPECT_TRUE(early.answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << early.answer.left(80).toStdString();
    EXPECT_TRUE(early.answer.contains("Retry-After: 1\r\n"));

    // Once one has been idle long enough, it is dropped and the newcomer is served.
    server.setEvictAfter(100);
    QEventLoop pause;
    QTimer::singleShot(200, &pause, &QEventLoop::quit);
    pause.exec();
    RawClient later(server.port(), "GET /upload/inzai2.php HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::waitFor([&] { return later.dropped; }));
    EXPECT_TRUE(later.answer.startsWith("HTTP/1.1 200 OK\r\n")) << later.answer.left(80).toStdString();
    ASSERT_TRUE(test::waitFor([&] { return countIf(held, &RawClient::dropped) == 1; }));
    EXPECT_EQ(countIf(held, &RawClient::dropped), 1);
}

TEST_F(ShopServerLoad, AnOversizedRequestLineGetsItsAnswerNotAReset)
{
    // A megabyte of request line: refused at the head limit, and the rest
    // drained, so the client reads the 400 rather than a reset.
    RawClient big(server.port(), "GET /" + QByteArray(1024 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(test::waitFor([&] { return big.dropped; }));
    EXPECT_TRUE(big.answer.startsWith("HTTP/1.1 400 Bad Request\r\n")) << big.answer.left(80).toStdString();
    EXPECT_TRUE(test::waitFor([&] { return server.openConnections() == 0; }));
}

TEST_F(ShopServerLoad, SilentClientsAreDroppedAfterTheIdleTime)
{
    server.setIdleTimeout(400);
    RawClient silent(server.port());
    RawClient halfHead(server.port(), "GET /upload/inzai2.php HTTP/1.1\r\nHost");
    ASSERT_TRUE(test::waitFor([&] { return silent.dropped && halfHead.dropped; }));
    EXPECT_TRUE(silent.answer.isEmpty());
    EXPECT_TRUE(halfHead.answer.isEmpty());
    EXPECT_TRUE(test::waitFor([&] { return server.openConnections() == 0; }));
}

TEST_F(ShopServerLoad, ATricklingClientIsDroppedAtTheRequestTime)
{
    // Never silent for long, never done: only the request time can end it.
    server.setIdleTimeout(300000);
    server.setRequestTimeout(800);
    RawClient slow(server.port(), "POST /upload/strtoimg2.php HTTP/1.1\r\nX: ");
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (slow.connected && !slow.dropped)
            slow.socket.write("a");
    });
    drip.start(20);
    ASSERT_TRUE(test::waitFor([&] { return slow.dropped; }));
    EXPECT_TRUE(slow.answer.isEmpty());
}

TEST_F(ShopServerLoad, ConnectionsBeyondTheLimitAreRefusedAndLeaveNothingBehind)
{
    server.setIdleTimeout(300000);
    server.setEvictAfter(300000); // none of the held ones gives way here
    const int limit = ShopServer::kMaxConnections;
    Clients held = openIdle(server, limit);
    ASSERT_TRUE(test::waitFor([&] { return server.openConnections() == limit; }));

    // Half of them ask at once, half only connect (as a browser's spare
    // connection does).
    Clients extra;
    for (int i = 0; i < 100; ++i)
        extra.push_back(std::make_unique<RawClient>(
            server.port(), i % 2 ? QByteArray("GET /upload/inzai2.php HTTP/1.1\r\n\r\n") : QByteArray()));
    int most = 0;
    ASSERT_TRUE(test::waitFor([&] {
        most = std::max(most, server.openConnections());
        return countIf(extra, &RawClient::dropped) == 100;
    }));
    EXPECT_EQ(most, limit);
    // Every one reads its answer, whether its request had arrived or not.
    for (size_t i = 0; i < extra.size(); ++i) {
        const QByteArray &a = extra[i]->answer;
        ASSERT_TRUE(a.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << i << ": " << a.left(80).toStdString();
    }
    // The refused sockets are gone, not parked: only the held ones remain.
    EXPECT_TRUE(test::waitFor([&] { return server.findChildren<QTcpSocket *>().size() == limit; }))
        << server.findChildren<QTcpSocket *>().size();
    EXPECT_EQ(countIf(held, &RawClient::dropped), 0);

    // One slot set free serves the next request at once.
    held.front()->socket.abort();
    ASSERT_TRUE(test::waitFor([&] { return server.openConnections() == limit - 1; }));
    const WebImage got = nameImage(server);
    EXPECT_EQ(got.status, WebImage::Ok) << got.detail.toStdString();
}

namespace {

// Clients on a thread of their own, as separate programs would be: each
// connects, sends its request and reads until the server closes (an end
// without a reset), all at once
// and as fast as the system lets them, while the server works in the test's
// event loop.
struct FloodResult {
    QByteArray answer;
    int error = 0; // errno of a failed connect, send or read
};

std::vector<FloodResult> flood(quint16 port, int n, const QByteArray &request)
{
    std::vector<FloodResult> results(static_cast<size_t>(n));
    std::vector<pollfd> fds(static_cast<size_t>(n));
    std::vector<qsizetype> sent(static_cast<size_t>(n), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < n; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)
            results[size_t(i)].error = errno;
        fds[size_t(i)] = {fd, POLLOUT | POLLIN, 0};
    }
    // A client keeps its connection until every one has its answer, as a load
    // of separate programs may: the server cannot count on them leaving.
    std::vector<int> sockets;
    int open = n;
    const auto finish = [&](int i, int error) {
        results[size_t(i)].error = error;
        sockets.push_back(fds[size_t(i)].fd);
        fds[size_t(i)].fd = -1;
        --open;
    };
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            pollfd &p = fds[size_t(i)];
            if (p.fd < 0 || !p.revents)
                continue;
            if (sent[size_t(i)] < request.size() && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t w = ::send(p.fd, request.constData() + sent[size_t(i)],
                                         size_t(request.size() - sent[size_t(i)]), MSG_NOSIGNAL);
                if (w < 0 && errno != EAGAIN) {
                    finish(i, errno);
                    continue;
                }
                if (w > 0 && (sent[size_t(i)] += w) == request.size())
                    p.events = POLLIN;
            }
            if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
                char buf[4096];
                const ssize_t r = ::recv(p.fd, buf, sizeof buf, 0);
                if (r > 0)
                    results[size_t(i)].answer.append(buf, r);
                else if (r == 0)
                    finish(i, 0);
                else if (errno != EAGAIN)
                    finish(i, errno);
            }
        }
    }
    for (const int fd : sockets)
        ::close(fd);
    return results;
}

} // namespace

TEST_F(ShopServerLoad, AFloodOfClientsEachReadTheirAnswer)
{
    // Far more at once than the server serves and drains together: those it
    // cannot take yet wait in the queue, and none is reset, so every one reads
    // its answer.
    const int n = 600;
    ASSERT_GT(n, ShopServer::kMaxConnections + ShopServer::kMaxDraining);
    std::vector<FloodResult> results;
    std::atomic<bool> done{false};
    std::thread clients([&] {
        results = flood(server.port(), n, "GET /upload/inzai2.php HTTP/1.1\r\n\r\n");
        done = true;
    });
    qsizetype most = 0;
    const bool finished = test::waitFor(
        [&] {
            most = std::max(most, server.findChildren<QTcpSocket *>().size());
            return done.load();
        },
        600000);
    clients.join();
    ASSERT_TRUE(finished);
    int served = 0, refused = 0;
    for (int i = 0; i < n; ++i) {
        const FloodResult &r = results[size_t(i)];
        // A reset, even after the answer came, is what many clients report instead of it.
        if (r.error)
            ADD_FAILURE() << "client " << i << " read \"" << r.answer.left(40).toStdString() << "\", then "
                          << std::strerror(r.error);
        else if (r.answer.startsWith("HTTP/1.1 200 OK\r\n"))
            ++served;
        else if (r.answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n") && r.answer.contains("Retry-After: 1\r\n"))
            ++refused;
        else
            ADD_FAILURE() << "client " << i << " read \"" << r.answer.left(40).toStdString() << "\", "
                          << std::strerror(r.error);
    }
    EXPECT_EQ(served + refused, n);
    EXPECT_EQ(std::count_if(results.begin(), results.end(), [](const FloodResult &r) { return r.error != 0; }), 0);
    EXPECT_GT(refused, 0);
    // What the server kept open at once stayed within its limits.
    EXPECT_LE(most, ShopServer::kMaxConnections + ShopServer::kMaxDraining);
    EXPECT_TRUE(test::waitFor([&] { return server.findChildren<QTcpSocket *>().isEmpty(); }));
}
