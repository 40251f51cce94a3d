#include "db/DatabaseLocation.h"
#include "db/NetworkFilesystem.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

using namespace DatabaseLocation;

TEST(DatabaseLocationTest, ServersAreTheirUriSchemesOnly) {
    EXPECT_TRUE(isServer("postgresql://ana@caja1/tienda"));
    EXPECT_TRUE(isServer("postgres://caja1/tienda"));
    EXPECT_TRUE(isServer("PostgreSQL://caja1/tienda"));
    EXPECT_FALSE(isServer("/home/ana/tienda.mdb"));
    EXPECT_FALSE(isServer("postgresql.mdb"));
    EXPECT_FALSE(isServer("postgresql:/tienda"));
    EXPECT_FALSE(isServer(""));
}

TEST(DatabaseLocationTest, TheFormBuildsAUriThatReadsBackTheSame) {
    EXPECT_EQ(serverUri({"caja1", 5432, "tienda", "ana"}), "postgresql://ana@caja1:5432/tienda");
    EXPECT_EQ(serverUri({"192.168.1.20", 0, "tienda", ""}), "postgresql://192.168.1.20:5432/tienda");
    // Characters that would end a part are encoded; an IPv6 address goes in brackets.
    const Server odd{"fe80::1", 6543, "tienda nueva/2", "josé@caja"};
    const std::string uri = serverUri(odd);
    EXPECT_EQ(uri, "postgresql://jos%C3%A9%40caja@[fe80::1]:6543/tienda%20nueva%2F2");
    const auto back = parseServer(uri);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->host, odd.host);
    EXPECT_EQ(back->port, 6543);
    EXPECT_EQ(back->database, odd.database);
    EXPECT_EQ(back->user, odd.user);

    // A URI typed by hand with its parts as parameters, and one with no port.
    const auto params = parseServer("postgresql:///tienda?host=/run/postgresql&port=5433&user=ana");
    ASSERT_TRUE(params);
    EXPECT_EQ(params->host, "/run/postgresql");
    EXPECT_EQ(params->port, 5433);
    EXPECT_EQ(params->user, "ana");
    EXPECT_EQ(params->database, "tienda");
    EXPECT_EQ(parseServer("postgresql://caja1/tienda")->port, kDefaultPort);
    EXPECT_FALSE(parseServer("/home/ana/tienda.mdb"));
}

TEST(DatabaseLocationTest, APasswordNeverReachesTheStoredLocation) {
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"postgresql://ana:secreto@caja1:5432/tienda", "postgresql://ana@caja1:5432/tienda"},
        {"postgres://ana:@caja1/tienda", "postgres://ana@caja1/tienda"},
        // An '@' or ':' inside the password, left unencoded: libpq ends the user part at the first
        // '@', so everything up to it goes.
        {"postgresql://ana:se:cr%40eto@caja1/tienda", "postgresql://ana@caja1/tienda"},
        {"postgresql://caja1/tienda?sslmode=require&password=secreto&connect_timeout=5",
         "postgresql://caja1/tienda?sslmode=require&connect_timeout=5"},
        {"postgresql://ana:x@caja1/tienda?password=y", "postgresql://ana@caja1/tienda"},
        {"postgresql://caja1/tienda?pass%77ord=secreto", "postgresql://caja1/tienda"},
        // Nothing to take out: as given, and file paths are never touched.
        {"postgresql://ana@caja1:5432/tienda", "postgresql://ana@caja1:5432/tienda"},
        {"postgresql://caja1/tienda?passwordless=1", "postgresql://caja1/tienda?passwordless=1"},
        {"/home/ana/mi:clave@tienda.mdb", "/home/ana/mi:clave@tienda.mdb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withoutPassword(c.given), c.stored) << c.given;
        EXPECT_EQ(hasPassword(c.given), std::string(c.given) != c.stored) << c.given;
        EXPECT_FALSE(hasPassword(withoutPassword(c.given))) << c.given;
    }
}

TEST(DatabaseLocationTest, AnotherDatabaseOnTheSameServerKeepsUserHostAndParameters) {
    using DatabaseLocation::withDatabase;
    EXPECT_EQ(withDatabase("postgresql://ana@caja:5433/tienda", "otra"), "postgresql://ana@caja:5433/otra");
    EXPECT_EQ(withDatabase("postgresql:///postgres?host=/tmp/pg&port=5499", "qv"), "postgresql:///qv?host=/tmp/pg&port=5499");
    EXPECT_EQ(withDatabase("postgresql://caja", "qv"), "postgresql://caja/qv");
    EXPECT_EQ(withDatabase("postgresql://caja?sslmode=disable", "qv"), "postgresql://caja/qv?sslmode=disable");
}

TEST(NetworkFilesystemTest, NetworkMountsAreNamedAndLocalDisksAreNot) {
    struct Case {
        long type;
        const char* mountType;
        const char* name;
    };
    const Case cases[] = {
        {0x6969, "nfs4", "NFS"},
        {0xFF534D42, "cifs", "CIFS/SMB"},
        {0xFE534D42, "smb3", "CIFS/SMB"},
        {0x517B, "smbfs", "CIFS/SMB"},
        {0x65735546, "fuse.sshfs", "SSHFS/FUSE"},
        {0x65735546, "fuse.gvfsd-fuse", "FUSE"},
        // NTFS on a USB drive comes through FUSE too, from a local block device.
        {0x65735546, "fuseblk", ""},
        {0xEF53, "ext4", ""},
        {0x01021994, "tmpfs", ""},
    };
    for (const Case& c : cases) {
        std::string asked;
        const auto probe = [&](const std::string& path) -> std::optional<NetworkFilesystem::Info> {
            asked = path;
            return NetworkFilesystem::Info{c.type, c.mountType};
        };
        EXPECT_EQ(NetworkFilesystem::name("/mnt/tienda.mdb", probe), c.name) << c.mountType;
        EXPECT_EQ(asked, "/mnt/tienda.mdb");
    }
    // A system that cannot tell is not a reason to warn.
    EXPECT_EQ(NetworkFilesystem::name("/x", [](const std::string&) { return std::optional<NetworkFilesystem::Info>(); }),
              "");

    // The real question on the test's own folder answers, and the warning names the way out.
    ScratchDir dir;
    EXPECT_TRUE(NetworkFilesystem::systemProbe(dir.path().string()));
    const std::string text = NetworkFilesystem::warning("/mnt/red/tienda.mdb", "NFS");
    EXPECT_NE(text.find("/mnt/red/tienda.mdb"), std::string::npos);
    EXPECT_NE(text.find("(NFS)"), std::string::npos);
    EXPECT_NE(text.find("\"Servidor compartido\""), std::string::npos);
}
