// The headless program as a technician runs it: exit codes, what it prints, and that it leaves a
// file it refuses alone.
#include "support/ShellQuote.h"
#include "config/Import13.h"
#include "config/OldDatabaseProcess.h"
#include "config/DatabaseBackup.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/Statement.h"
#include "support/LoopingOldFile.h"
#include "support/QueryCount.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// $QUINTALEVA_CLI, or the program beside the tests' folder of the build tree.
std::string cliPath() {
    if (const char* env = std::getenv("QUINTALEVA_CLI"); env && *env)
        return env;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const fs::path candidate = self.parent_path().parent_path() / "quintaleva-cli";
    return fs::exists(candidate) ? candidate.string() : std::string();
}

struct CliResult {
    int exitCode = -1;
    std::string out, err;
};

class QuintalevaCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = cliPath();
        if (program.empty() || ::access(program.c_str(), X_OK) != 0)
            GTEST_SKIP() << "quintaleva-cli is not built (set QUINTALEVA_CLI or build it beside the tests)";
    }

    CliResult run(const std::vector<std::string>& args) {
        std::string command = quote(program);
        for (const std::string& a : args)
            command += " " + quote(a);
        const std::string out = dir.file("salida.txt"), err = dir.file("errores.txt");
        const int status = std::system((command + " >" + quote(out) + " 2>" + quote(err)).c_str());
        CliResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ScratchDir::readAll(out);
        r.err = ScratchDir::readAll(err);
        return r;
    }

    // A database for generar: a file it makes itself, or on a server the one crear fills first.
    std::string forGenerar(const TestDatabase& db) {
        if (TestDatabase::onServer()) {
            EXPECT_EQ(run({"crear", db.location()}).exitCode, 0);
        }
        return db.location();
    }

    // `command` twice at the same time, with seeds 1 and 2; both must succeed.
    ::testing::AssertionResult runTwiceAtOnce(const std::string& command) {
        const std::string both = "(" + command + " --semilla 1 >/dev/null 2>" + quote(dir.file("e1")) +
                                 " & p1=$!; " + command + " --semilla 2 >/dev/null 2>" + quote(dir.file("e2")) +
                                 " & p2=$!; wait $p1; a=$?; wait $p2; b=$?; exit $((a + b)))";
        const int status = std::system(("bash -c " + quote(both)).c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << ScratchDir::readAll(dir.file("e1")) << ScratchDir::readAll(dir.file("e2"));
    }

    std::string program;
    ScratchDir dir;
};

TEST_F(QuintalevaCliTest, CrearMakesADatabaseOnceAndInfoDescribesIt) {
    const TestDatabase db("nueva base");
    const std::string path = db.location();
    const CliResult made = run({"crear", path});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NO_THROW(Database::open(path));

    const std::string before = TestDatabase::onServer() ? run({"info", path}).out : ScratchDir::readAll(path);
    const CliResult again = run({"crear", path});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("Error: "), std::string::npos) << again.err;
    EXPECT_NE(again.err.find(TestDatabase::onServer() ? "ya tiene tablas" : "ya existe"), std::string::npos) << again.err;
    EXPECT_TRUE((TestDatabase::onServer() ? run({"info", path}).out : ScratchDir::readAll(path)) == before);

    const CliResult info = run({"info", path});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Versión: 200"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Moneda: PESOS M.N."), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Impuestos      5"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("CamposExtras   10"), std::string::npos) << info.out;
}

// About files by nature: a file of another kind, and one that is not there.
TEST_F(QuintalevaCliTest, InfoRefusesAFileThatIsNotOurs) {
    const std::string path = dir.file("texto.mdb");
    ScratchDir::writeAll(path, std::string(4096, 'x'));
    const CliResult r = run({"info", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    EXPECT_EQ(ScratchDir::readAll(path), std::string(4096, 'x'));
    EXPECT_EQ(run({"info", dir.file("no-existe.mdb")}).exitCode, 1);
}

TEST_F(QuintalevaCliTest, LetraWritesTheAmountInWords) {
    CliResult r = run({"letra", "1242.50"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "UN MIL DOSCIENTOS CUARENTA Y DOS PESOS 50/100 M.N.\n");
    r = run({"letra", "$1,000"});
    EXPECT_EQ(r.out, "UN MIL  PESOS 00/100 M.N.\n");
    r = run({"letra", "-5"});
    EXPECT_EQ(r.out, "MENOS CINCO PESOS 00/100 M.N.\n");
    r = run({"letra", "1000000"});
    EXPECT_EQ(r.out, "Numero fuera de rango!\n");

    // The currency words of a database replace the defaults.
    const TestDatabase dolares("dolares");
    const std::string path = dolares.location();
    {
        auto db = dolares.create();
        db->execute("UPDATE General SET Moneda = ?, Postfijo = ?", {std::string("DÓLARES"), std::string("USD")});
    }
    r = run({"letra", "21", "--base", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "VEINTIUN DÓLARES 00/100 USD\n");
}

TEST_F(QuintalevaCliTest, MistakesGiveAMessageAndAnExitCode) {
    const CliResult none = run({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("Uso:"), std::string::npos);
    EXPECT_EQ(run({"ayuda"}).exitCode, 0);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"letra"}, {"letra", "abc"}, {"letra", "5", "6"}, {"letra", "5", "--base"},
                                               {"crear"}, {"info", "a", "b"}, {"borrar", "x"}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.size();
        EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

} // namespace

namespace {

TEST_F(QuintalevaCliTest, GenerarFillsAndImprimirPrintsAStoredDocumentToPdf) {
    const TestDatabase volumen("volumen");
    const std::string path = forGenerar(volumen);
    const CliResult made = run({"generar", path, "--documentos", "30", "--clientes", "5", "--articulos", "10"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    {
        auto db = Database::open(path);
        Statement st = db->prepare("SELECT count(*) FROM Documentos");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), 30);
        Statement lines = db->prepare("SELECT min(n), max(n) FROM (SELECT count(*) AS n FROM Detalles GROUP BY Id_Documento) AS t");
        ASSERT_TRUE(lines.step());
        EXPECT_GE(lines.integer(0), 1);
        EXPECT_LE(lines.integer(1), 30);
        // Every stored document of the generated set has lines and payments matching YaPagado.
        Statement paid = db->prepare("SELECT count(*) FROM Documentos d WHERE abs(d.YaPagado - "
                                     "(SELECT coalesce(sum(Importe), 0) FROM Cobros c WHERE c.Id_Documento = d.Id_Documento)) > 0.005");
        ASSERT_TRUE(paid.step());
        EXPECT_EQ(paid.integer(0), 0);
    }

    // The first document of series A, on the seeded letter layout (format 1).
    std::string folio;
    {
        auto db = Database::open(path);
        Statement st = db->prepare("SELECT min(Folio) FROM Documentos WHERE Serie = 'A'");
        ASSERT_TRUE(st.step());
        folio = std::to_string(st.integer(0));
    }
    const std::string pdf = dir.file("factura.pdf");
    const CliResult printed = run({"imprimir", path, "A", folio, "--formato", "1", "--pdf", pdf});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(ScratchDir::readAll(pdf).substr(0, 5), "%PDF-");
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string text = dir.file("factura.txt");
        ASSERT_EQ(std::system(("pdftotext " + quote(pdf) + " " + quote(text)).c_str()), 0);
        EXPECT_NE(ScratchDir::readAll(text).find("FACTURA"), std::string::npos);
        EXPECT_NE(ScratchDir::readAll(text).find("PESOS"), std::string::npos);
    }

    const CliResult missing = run({"imprimir", path, "Z", "1", "--formato", "1", "--pdf", dir.file("no.pdf")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no existe el documento Z000001"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(dir.file("no.pdf")));
    const CliResult badFormat = run({"imprimir", path, "A", folio, "--formato", "99", "--pdf", dir.file("no.pdf")});
    EXPECT_EQ(badFormat.exitCode, 1);
    EXPECT_NE(badFormat.err.find("No se pudo leer la definición del formato de impresión"), std::string::npos)
        << badFormat.err;
    EXPECT_FALSE(fs::exists(dir.file("no.pdf")));
}

TEST_F(QuintalevaCliTest, GenerarAddsToAnExistingDatabaseWithoutReusingKeysOrFolios) {
    const TestDatabase otraVez("otra vez");
    const std::string path = forGenerar(otraVez);
    const std::vector<std::string> options = {"--documentos", "40", "--clientes", "3", "--articulos", "5"};
    auto generar = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"generar", path};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    };
    const CliResult first = generar(options);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // A second run on the same file adds to it: new article keys and the folios after the last ones.
    const CliResult second = generar(options);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const CliResult third = generar({"--documentos", "40", "--clientes", "0", "--articulos", "0"});
    ASSERT_EQ(third.exitCode, 0) << third.err;

    auto db = Database::open(path);
    auto count = [&](const std::string& sql) {
        Statement st = db->prepare(sql);
        EXPECT_TRUE(st.step()) << sql;
        return st.integer(0);
    };
    EXPECT_EQ(count("SELECT count(*) FROM Documentos"), 120);
    EXPECT_EQ(count("SELECT count(*) FROM Articulos"), 10);
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT Serie, Folio FROM Documentos GROUP BY Serie, Folio "
                    "HAVING count(*) > 1) AS t"),
              0);
}

TEST_F(QuintalevaCliTest, TwoGenerarRunsAtOnceNeverStoreOneFolioTwice) {
    const TestDatabase dosCajas("dos cajas");
    const std::string path = forGenerar(dosCajas);
    ASSERT_EQ(run({"generar", path, "--documentos", "10", "--clientes", "3", "--articulos", "5"}).exitCode, 0);
    // Both runs write the same series at the same time, each in its own process.
    std::string one = quote(program) + " generar " + quote(path) + " --documentos 1500 --clientes 0 --articulos 0";
    ASSERT_TRUE(runTwiceAtOnce(one));

    auto db = Database::open(path);
    auto count = [&](const std::string& sql) { return QueryCount(*db, sql); };
    EXPECT_EQ(count("SELECT count(*) FROM Documentos"), 3010);
    // Each series goes on without a gap and without a repeat: its folios are 1..n.
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT Serie FROM Documentos GROUP BY Serie "
                     "HAVING count(*) <> max(Folio) OR count(DISTINCT Folio) <> count(*) OR min(Folio) <> 1) AS t"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM Documentos d WHERE NOT EXISTS "
                    "(SELECT 1 FROM Detalles l WHERE l.Id_Documento = d.Id_Documento)"),
              0);
}

TEST_F(QuintalevaCliTest, GenerarWithAnOptionWhereTheFileGoesMakesNoFile) {
    const std::filesystem::path made = std::filesystem::current_path() / "--documentos";
    const CliResult r = run({"generar", "--documentos", "5"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("falta el nombre del archivo"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(made));
    std::filesystem::remove(made);
}

TEST_F(QuintalevaCliTest, TwoGenerarRunsAtOnceOnANewDatabaseBothAddTheirCataloguesAndDocuments) {
    const TestDatabase nueva("dos cajas nuevas");
    const std::string path = TestDatabase::onServer() ? forGenerar(nueva) : nueva.location();
    if (!TestDatabase::onServer()) {
        ASSERT_EQ(run({"crear", path}).exitCode, 0);
    }
    // Neither run finds the fiscal tables nor the other's customers and articles: both make them
    // at the same moment.
    std::string one = quote(program) + " generar " + quote(path) + " --documentos 400 --clientes 60 --articulos 60";
    ASSERT_TRUE(runTwiceAtOnce(one));

    auto db = Database::open(path);
    auto count = [&](const std::string& sql) { return QueryCount(*db, sql); };
    EXPECT_EQ(count("SELECT count(*) FROM Documentos"), 800);
    EXPECT_EQ(count("SELECT count(*) FROM Clientes"), 120);
    EXPECT_EQ(count("SELECT count(*) FROM Articulos"), 120);
    EXPECT_EQ(count("SELECT count(*) FROM ImpuestosFiscales"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM (SELECT Serie FROM Documentos GROUP BY Serie "
                    "HAVING count(DISTINCT Folio) <> count(*)) AS t"),
              0);
}

TEST_F(QuintalevaCliTest, CopiarCopiesAWholeDatabaseAndNeverOverwrites) {
    const TestDatabase origen("origen"), copia("copia");
    const std::string from = forGenerar(origen), to = copia.location();
    ASSERT_EQ(run({"generar", from, "--documentos", "300", "--clientes", "20", "--articulos", "30"}).exitCode, 0);
    const CliResult r = run({"copiar", from, to});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Copia terminada"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Documentos         300  Importe="), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Copiando Detalles: "), std::string::npos) << r.err;
    EXPECT_EQ(run({"info", to}).out.substr(run({"info", to}).out.find("Versión")),
              run({"info", from}).out.substr(run({"info", from}).out.find("Versión")));

    const std::string before = TestDatabase::onServer() ? run({"info", to}).out : ScratchDir::readAll(to);
    const CliResult again = run({"copiar", from, to});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find(TestDatabase::onServer() ? "ya tiene tablas" : "ya existe"), std::string::npos) << again.err;
    EXPECT_TRUE((TestDatabase::onServer() ? run({"info", to}).out : ScratchDir::readAll(to)) == before);
    EXPECT_EQ(run({"copiar", from}).exitCode, 1);
    // A server that does not answer: a message, and nothing written anywhere.
    const CliResult server = run({"copiar", "postgresql://nadie:secreto@127.0.0.1:1/tienda", dir.file("de-servidor.mdb")});
    EXPECT_EQ(server.exitCode, 1);
    EXPECT_EQ(server.err.find("secreto"), std::string::npos) << server.err;
    EXPECT_FALSE(fs::exists(dir.file("de-servidor.mdb")));
}

TEST_F(QuintalevaCliTest, RespaldarWritesADatedBackupAndKeepsTheNewest) {
    const TestDatabase origen("tienda");
    const std::string from = forGenerar(origen);
    ASSERT_EQ(run({"generar", from, "--documentos", "50"}).exitCode, 0);
    // A server names its backups after its database, a file after itself.
    const std::string n = CDatabaseBackup::NameOf(from);
    const std::string folder = dir.file("respaldos");
    fs::create_directory(folder);
    for (const std::string& old : {n + "-20240101-000000.mdb", n + "-20240102-000000.mdb", std::string("notas.txt")})
        ScratchDir::writeAll(folder + "/" + old, "viejo");

    // Refusals: nothing written, nothing deleted.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"respaldar", from, folder, "--conservar", "0"},
                                                {"respaldar", from, folder, "--conservar", "muchos"},
                                                {"respaldar", from, folder, "--conservar"},
                                                {"respaldar", from}}) {
        const CliResult r = run(bad);
        EXPECT_EQ(r.exitCode, 1) << bad.back();
        EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);

    const CliResult r = run({"respaldar", from, folder, "--conservar", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Respaldo escrito: " + folder + "/" + n + "-"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Respaldo anterior borrado: " + folder + "/" + n + "-20240101-000000.mdb"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(folder + "/" + n + "-20240101-000000.mdb"));
    EXPECT_TRUE(fs::exists(folder + "/" + n + "-20240102-000000.mdb"));
    EXPECT_TRUE(fs::exists(folder + "/notas.txt"));
    const std::string written = r.out.substr(r.out.find(folder), r.out.find(".mdb") + 4 - r.out.find(folder));
    EXPECT_EQ(run({"info", written}).out.substr(run({"info", written}).out.find("Versión")),
              run({"info", from}).out.substr(run({"info", from}).out.find("Versión")));
}

TEST_F(QuintalevaCliTest, InfoListsTheRepeatedFoliosOfAnOlderFile) {
    const TestDatabase repetidos("repetidos");
    const std::string path = repetidos.location();
    {
        // A file made before the unique keys, with a folio and a payment number stored twice.
        auto db = repetidos.create();
        db->execute("DROP INDEX Documentos_Folio");
        db->execute("DROP INDEX Cobros_NumPago");
        db->execute("INSERT INTO Documentos (Id_Documento, Serie, Folio) VALUES (1, 'A', 7), (2, 'A', 7), (3, NULL, 8)");
        db->execute("INSERT INTO Cobros (Id_Documento, NumPago) VALUES (3, 1), (3, 1)");
    }
    const CliResult r = run({"info", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Folios repetidos"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  A000007: 2 documentos"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  000008 pago 1: 2 pagos"), std::string::npos) << r.out;

    // A file of ours made with the keys has nothing to list.
    const TestDatabase limpia("limpia");
    ASSERT_EQ(run({"crear", limpia.location()}).exitCode, 0);
    EXPECT_EQ(run({"info", limpia.location()}).out.find("repetidos"), std::string::npos);
}

} // namespace

namespace {

const std::string kOldFixture =
    (std::filesystem::path(QUINTALEVA_FIXTURES) / "v13" / "ejemplo.mdb").string();

// Every row of the tables an import writes in key order, each value with its type as the engine
// gives it back.
std::string Dump(Database& db) {
    std::string out;
    for (const char* table : {"Articulos", "Clientes", "Impuestos", "Formatos"}) {
        const TableDef& def = Schema::table(table);
        std::string columns;
        for (const ColumnDef& c : def.columns)
            columns += (columns.empty() ? "\"" : ", \"") + c.name + "\"";
        Statement rows = db.prepare("SELECT " + columns + " FROM " + table + " ORDER BY " + def.columns.front().name);
        while (rows.step()) {
            out += table;
            for (int i = 0; i < static_cast<int>(def.columns.size()); ++i) {
                const DbValue v = rows.column(i);
                out += std::holds_alternative<std::string>(v) ? "|'" + valueToText(v) + "'"
                                                              : "|" + std::to_string(v.index()) + ":" + valueToText(v);
            }
            out += "\n";
        }
    }
    return out;
}

TEST_F(QuintalevaCliTest, ImportarWritesTheSameRowsAsTheProgramsImport) {
    ::setenv(COldDatabaseProcess::kProgramEnv, QUINTALEVA_LECTOR13_PATH, 0);
    const TestDatabase terminal("terminal"), programa("programa");
    const std::string byCli = terminal.location(), byProgram = programa.location();
    ASSERT_EQ(run({"crear", byCli}).exitCode, 0);
    ASSERT_EQ(run({"crear", byProgram}).exitCode, 0);

    const CliResult r = run({"importar", byCli, kOldFixture});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "- Importación existosa -\n"
                     "Artículos importados: 12; omitidos: 0; renombrados: 1\n"
                     "Clientes importados: 8; omitidos: 0\n"
                     "Formatos importados: 2\n"
                     "Clave s001 importada como s001-2\n"
                     "Impuestos nuevos: 3\n");
    EXPECT_EQ(r.err, "");
    {
        auto db = Database::open(byProgram);
        ASSERT_TRUE(CImport13::Run(*db, kOldFixture).ok);
    }
    auto cli = Database::open(byCli), program = Database::open(byProgram);
    const std::string rows = Dump(*cli);
    EXPECT_NE(rows.find("'Cuaderno profesional cuadro chico 100 hojas'"), std::string::npos);
    EXPECT_EQ(rows, Dump(*program));

    // A second run leaves out what is there and says so.
    const CliResult again = run({"importar", byCli, kOldFixture});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Artículos importados: 0; omitidos: 12; renombrados: 0\n"), std::string::npos) << again.out;
}

TEST_F(QuintalevaCliTest, ImportarRefusesADamagedFileQuietlyAndWritesNothing) {
    const TestDatabase q("q");
    const std::string path = q.location();
    ASSERT_EQ(run({"crear", path}).exitCode, 0);
    const std::string before = Dump(*Database::open(path));

    // A file that makes libmdb loop: refused at the time limit, libmdb's own output kept out of
    // the terminal (only our message, with the technician's detail, on stderr).
    const std::string looping = WriteLoopingOldFile(kOldFixture, dir.file("bucle.mdb"));
    CliResult r = run({"importar", path, looping});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("Error: ") + COldDatabaseProcess::kMsgUnreadable + "\n\nDetalle técnico: ", 0), 0u)
        << r.err;
    EXPECT_EQ(r.err.find("\nWarning"), std::string::npos) << r.err;

    ScratchDir::writeAll(dir.file("texto.mdb"), "no soy una base de datos");
    r = run({"importar", path, dir.file("texto.mdb")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Error: El archivo no es una base de datos de Quintaleva 1.3\n");
    EXPECT_EQ(run({"importar", path}).exitCode, 1);
    EXPECT_EQ(run({"importar", dir.file("no-existe.mdb"), kOldFixture}).exitCode, 1);
    EXPECT_FALSE(fs::exists(dir.file("no-existe.mdb")));
    EXPECT_EQ(Dump(*Database::open(path)), before);
}

} // namespace
