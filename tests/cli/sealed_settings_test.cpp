#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "document/design_file.h"
#include "test_support.h"
#include "base/settings_store.h"

using namespace hanko;

// The user's own settings file must never reach a test: here it is poisoned
// with a dead shop and a one-byte receive buffer, and nothing notices.
TEST(SealedSettings, APoisonedUserSettingsFileChangesNothing)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config/hanko"))));
    QFile ini(home.filePath(QStringLiteral(".config/hanko/hanko.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[shop]\nhttp=http://127.0.0.1:1\nhttps=https://127.0.0.1:1\n"
              "[machine]\nrxBufferBytes=1\nserialBaudRate=7\n");
    ini.close();
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());

    const SettingsStore store;
    EXPECT_FALSE(store.fileName().startsWith(home.path())) << store.fileName().toStdString();
    EXPECT_TRUE(store.value(setting::shopHttp).isEmpty());
    EXPECT_EQ(store.value(setting::rxBufferBytes), 128);

    // A program started by a test orders from its own embedded shop, not the poisoned one.
    const QString design = QDir(test::dataDir()).filePath(QStringLiteral("design.png"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"), design));
    QByteArray out, err;
    EXPECT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("kokutan")},
                             &out, &err),
              0)
        << err.toStdString();
    qputenv("HOME", realHome);
}
