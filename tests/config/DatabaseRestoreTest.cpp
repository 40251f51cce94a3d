#include "config/DatabaseBackup.h"
#include "config/DatabaseRestore.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "support/LocalTime.h"
#include "support/QueryCount.h"
#include "support/ScratchDir.h"
#include "support/TestDatabase.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::time_t At(int day, int hour) { return LocalTime(2026, 12, day, hour, 0, 0); }

std::int64_t Documents(Database& db) { return RowCount(db, "Documentos"); }
std::int64_t Folio(Database& db, int folio) { return QueryCount(db, "SELECT count(*) FROM Documentos WHERE Folio = ?", {std::int64_t{folio}}); }

// A database file with two documents and a dated backup of it in `folder`.
struct Shop {
    TestDatabase used{"tienda"};
    ScratchDir folder;
    std::unique_ptr<Database> db;
    std::string backup;

    Shop() {
        db = used.create();
        db->execute("INSERT INTO Documentos (Folio) VALUES (1)");
        db->execute("INSERT INTO Documentos (Folio) VALUES (2)");
        const CDatabaseBackup::Result r = CDatabaseBackup::Run(*db, folder.path().string(), 30, At(7, 9));
        if (!r.error.empty())
            throw std::runtime_error(r.error);
        backup = r.file;
        db->execute("DELETE FROM Documentos WHERE Folio = 2");
    }
    // Copies left beside the database file.
    std::vector<std::string> leftBeside() const {
        std::vector<std::string> left;
        for (const std::string& name : ScratchDir::names(fs::path(used.location()).parent_path()))
            if (name.find(".tmp") != std::string::npos)
                left.push_back(name);
        return left;
    }
};

} // namespace

TEST(DatabaseRestore, ListsTheBackupsNewestFirstAndMarksTheDamagedOnes) {
    if (TestDatabase::onServer())
        GTEST_SKIP() << "a server's database is restored with quintaleva-cli";
    Shop shop;
    ASSERT_EQ(CDatabaseBackup::Run(*shop.db, shop.folder.path().string(), 30, At(8, 10)).error, "");
    // A file that is no database, one cut short, and files that are not backups of this database.
    ScratchDir::writeAll(shop.folder.file("tienda-20261209-080000.mdb"), "esto no es una base de datos");
    const std::string whole = ScratchDir::readAll(shop.backup);
    ScratchDir::writeAll(shop.folder.file("tienda-20261201-080000.mdb"), whole.substr(0, whole.size() / 2));
    ScratchDir::writeAll(shop.folder.file("otra-20261210-080000.mdb"), whole);
    ScratchDir::writeAll(shop.folder.file("notas.txt"), "x");

    const auto found = CDatabaseRestore::List(shop.folder.path().string(), "tienda");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].stamp, "20261209-080000");
    EXPECT_FALSE(found[0].sound());
    EXPECT_EQ(found[1].stamp, "20261208-100000");
    EXPECT_EQ(found[1].documents, 1);
    EXPECT_TRUE(found[1].sound()) << found[1].problem;
    EXPECT_EQ(found[2].file, shop.backup);
    EXPECT_EQ(found[2].documents, 2);
    EXPECT_FALSE(found[3].sound());
    EXPECT_TRUE(CDatabaseRestore::List(shop.folder.file("no-existe"), "tienda").empty());
}

// The engine opens only files it may write; a backup on a read-only disk is still listed and
// restored. Run as an ordinary user (root writes any file).
TEST(DatabaseRestore, ABackupThatMayNotBeWrittenIsCheckedAsACopy) {
    // Under the system's temporary folder: the build tree may not be reachable by "nobody".
    ScratchDir dir(fs::temp_directory_path());
    ::chmod(dir.path().c_str(), 0755);
    const std::string backup = dir.file("tienda-20261207-090000.mdb");
    {
        auto db = Database::create(dir.file("tienda.mdb"));
        db->execute("INSERT INTO Documentos (Folio) VALUES (1)");
        ASSERT_EQ(CDatabaseFiles::Backup(*db, backup), "");
    }
    ASSERT_EQ(::chmod(backup.c_str(), 0444), 0);
    const std::string before = ScratchDir::readAll(backup);

    std::string why;
    const int listed = Unprivileged::run(
        [&] {
            const auto found = CDatabaseRestore::List(dir.path().string(), "tienda");
            return found.size() == 1 && found[0].sound() && found[0].documents == 1 && found[0].file == backup ? 0 : 1;
        },
        &why);
    if (listed < 0)
        GTEST_SKIP() << why;
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(ScratchDir::readAll(backup), before);
}

TEST(DatabaseRestore, BringsBackADeletedDocumentAfterBackingUpTheDataInUse) {
    if (TestDatabase::onServer())
        GTEST_SKIP() << "a server's database is restored with quintaleva-cli";
    Shop shop;
    const CDatabaseRestore::Result r = CDatabaseRestore::Run(*shop.db, shop.backup, shop.folder.path().string(), At(9, 12));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.documents, 2);
    // The old connection let go of the replaced file.
    EXPECT_THROW(shop.db->checkStillThere(), DbError);
    shop.db.reset();

    auto restored = shop.used.open();
    EXPECT_EQ(Documents(*restored), 2);
    EXPECT_EQ(Folio(*restored, 2), 1);
    // The data replaced is kept as the newest backup, the one restored stays too.
    EXPECT_EQ(r.saved, shop.folder.file("tienda-20261209-120000.mdb"));
    auto saved = Database::open(r.saved);
    EXPECT_EQ(Documents(*saved), 1);
    EXPECT_TRUE(fs::exists(shop.backup));
    EXPECT_EQ(shop.leftBeside(), std::vector<std::string>{});
}

TEST(DatabaseRestore, ADamagedBackupOrAFailedReplacementLeavesTheFileAsItWas) {
    if (TestDatabase::onServer())
        GTEST_SKIP() << "a server's database is restored with quintaleva-cli";
    Shop shop;
    const std::string folder = shop.folder.path().string();
    const std::string damaged = shop.folder.file("tienda-20261208-080000.mdb");
    const std::string whole = ScratchDir::readAll(shop.backup);
    ScratchDir::writeAll(damaged, whole.substr(0, whole.size() / 2));
    const auto backups = ScratchDir::names(shop.folder.path());

    CDatabaseRestore::Result r = CDatabaseRestore::Run(*shop.db, damaged, folder, At(9, 12));
    EXPECT_NE(r.error.find("No se cambió nada"), std::string::npos) << r.error;
    // Refused before the data in use was even backed up.
    EXPECT_EQ(ScratchDir::names(shop.folder.path()), backups);
    EXPECT_EQ(Documents(*shop.db), 1);
    EXPECT_EQ(shop.leftBeside(), std::vector<std::string>{});
    // The database in use is no backup of itself.
    EXPECT_NE(CDatabaseRestore::Run(*shop.db, shop.used.location(), folder, At(9, 12)).error, "");

    // Interrupted with the copy written, just before it took the file's name.
    r = CDatabaseRestore::Run(*shop.db, shop.backup, folder, At(9, 13),
                              [](const std::string&) { throw std::runtime_error("disco lleno"); });
    EXPECT_NE(r.error.find("disco lleno"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("quedó como estaba"), std::string::npos) << r.error;
    shop.db->execute("INSERT INTO Documentos (Folio) VALUES (3)");
    EXPECT_EQ(Documents(*shop.db), 2);
    EXPECT_EQ(shop.leftBeside(), std::vector<std::string>{});

    // A folder where the copy cannot be written (root writes anywhere).
    if (::geteuid() != 0) {
        const fs::path dir = fs::path(shop.used.location()).parent_path();
        ::chmod(dir.c_str(), 0555);
        r = CDatabaseRestore::Run(*shop.db, shop.backup, folder, At(9, 14));
        ::chmod(dir.c_str(), 0755);
        EXPECT_NE(r.error, "");
        EXPECT_EQ(Folio(*shop.db, 3), 1);
    }
    shop.db.reset();
    EXPECT_EQ(Documents(*shop.used.open()), 2);
}

TEST(DatabaseRestore, AServerIsNotReplacedAndTheCommandIsShown) {
    const std::string command = CDatabaseRestore::ServerCommand("/respaldos/mi'tienda-20261208-080000.mdb",
                                                                "postgresql://caja:secreto@127.0.0.1:5432/tienda");
    EXPECT_EQ(command.rfind("quintaleva-cli copiar '/respaldos/mi'\\''tienda-20261208-080000.mdb' 'postgresql://", 0), 0u)
        << command;
    EXPECT_NE(command.find("/tienda_restaurada'"), std::string::npos) << command;
    EXPECT_EQ(command.find("secreto"), std::string::npos) << command;

    if (!TestDatabase::onServer())
        return;
    TestDatabase used("tienda");
    auto db = used.create();
    db->execute("INSERT INTO Documentos (Folio) VALUES (1)");
    ScratchDir folder;
    const CDatabaseRestore::Result r = CDatabaseRestore::Run(*db, folder.file("x.mdb"), folder.path().string());
    EXPECT_NE(r.error.find("quintaleva-cli copiar"), std::string::npos) << r.error;
    EXPECT_EQ(Documents(*db), 1);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}
