// The database prompt: a file here or a shared server, the server's form, and what start-up does
// when the server refuses.
#include "app/ui/PrincipalApp.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/ui/DatabasePromptDlg.h"
#include "platform/ui/SettingsStore.h"
#include "support/MessageLog.h"
#include "support/ModalAnswer.h"
#include "support/ScratchSettings.h"
#include "toolkit/ui/TolEdit.h"
#include "toolkit/ui/TolMessageDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void type(CTolDialog* dlg, int id, const QString& text) {
    auto* edit = dlg->control<CTolEdit>(id);
    QVERIFY(edit);
    edit->setText(text);
}

// Fills the server form in the prompt that opens next and accepts it.
void answerWithServer(const QString& host, const QString& database, const QString& user,
                      const QString& password = {}) {
    answerNextModal([=](QWidget* w) {
        auto* dlg = qobject_cast<CDatabasePromptDlg*>(w);
        QVERIFY(dlg);
        dlg->control<QRadioButton>(CDatabasePromptDlg::kServerId)->click();
        type(dlg, CDatabasePromptDlg::kHostId, host);
        type(dlg, CDatabasePromptDlg::kDatabaseId, database);
        type(dlg, CDatabasePromptDlg::kUserId, user);
        if (!password.isNull())
            type(dlg, CDatabasePromptDlg::kPasswordId, password);
        dlg->control<QPushButton>(CDatabasePromptDlg::kOkId)->click();
    });
}

} // namespace

class TestDatabasePrompt final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        UseScratchSettings(m_dir.filePath(QStringLiteral("config")));
        CTolMessageDlg::registerToolkit();
    }

    void init() {
        ProgramSettings().clear();
    }

    void theServerFormBuildsTheUri() {
        CDatabasePromptDlg dlg;
        dlg.show();
        auto* file = dlg.control<QRadioButton>(CDatabasePromptDlg::kFileId);
        auto* server = dlg.control<QRadioButton>(CDatabasePromptDlg::kServerId);
        QCOMPARE(file->text(), QStringLiteral("Archivo en esta computadora"));
        QCOMPARE(server->text(), QStringLiteral("Servidor compartido"));
        QVERIFY(file->isChecked());
        auto* host = dlg.control<CTolEdit>(CDatabasePromptDlg::kHostId);
        auto* port = dlg.control<CTolEdit>(CDatabasePromptDlg::kPortId);
        auto* password = dlg.control<CTolEdit>(CDatabasePromptDlg::kPasswordId);
        QVERIFY(!host->isEnabled());
        QCOMPARE(dlg.location(), QString());

        server->click();
        QVERIFY(host->isEnabled());
        QCOMPARE(port->text(), QStringLiteral("5432"));
        // The password is asked only when the server wants one.
        QVERIFY(!password->isVisible());
        type(&dlg, CDatabasePromptDlg::kHostId, QStringLiteral(" caja1 "));
        type(&dlg, CDatabasePromptDlg::kDatabaseId, QStringLiteral("tienda"));
        type(&dlg, CDatabasePromptDlg::kUserId, QStringLiteral("ana"));
        QCOMPARE(dlg.location(), QStringLiteral("postgresql://ana@caja1:5432/tienda"));
        QCOMPARE(dlg.password(), QString());

        // Missing parts and a port out of range are refused with a message; nothing is accepted.
        MessageLog log;
        type(&dlg, CDatabasePromptDlg::kDatabaseId, QString());
        dlg.control<QPushButton>(CDatabasePromptDlg::kOkId)->click();
        port->setText(QStringLiteral("0"));
        type(&dlg, CDatabasePromptDlg::kDatabaseId, QStringLiteral("tienda"));
        dlg.control<QPushButton>(CDatabasePromptDlg::kOkId)->click();
        QCOMPARE(log.texts, QStringList({QStringLiteral("- Escriba el nombre de la base de datos -"),
                                         QStringLiteral("- El puerto debe ser un número entre 1 y 65535 -")}));
        QCOMPARE(dlg.result(), 0);
        port->setText(QStringLiteral("6543"));

        dlg.askPassword(QStringLiteral("El servidor pide la contraseña del usuario."));
        QVERIFY(password->isVisible());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.control<QLabel>(CDatabasePromptDlg::kNoteId)->text(),
                 QStringLiteral("El servidor pide la contraseña del usuario."));
        password->setText(QStringLiteral("s3cr:to@"));
        QCOMPARE(dlg.password(), QStringLiteral("s3cr:to@"));
        QCOMPARE(dlg.location(), QStringLiteral("postgresql://ana@caja1:6543/tienda"));
        dlg.control<QPushButton>(CDatabasePromptDlg::kOkId)->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // A stored server fills the form again.
        CDatabasePromptDlg again;
        again.setServer({"caja1", 6543, "tienda", "ana"});
        QVERIFY(again.control<QRadioButton>(CDatabasePromptDlg::kServerId)->isChecked());
        QCOMPARE(again.location(), QStringLiteral("postgresql://ana@caja1:6543/tienda"));
    }

    void aRefusedServerIsReportedAndAskedAgain() {
        // The server as start-up meets it: the first try has no password and is refused for it,
        // a wrong one is refused with the server's words, the right one opens.
        const QString base = m_dir.filePath(QStringLiteral("servidor.mdb"));
        QFile::remove(base);
        Database::create(base.toStdString()).reset();
        QStringList tried;
        CPrincipalApp app;
        app.openServer = [&](const std::string& location, const std::string& password) -> std::unique_ptr<Database> {
            tried << QString::fromStdString(location + " | " + password);
            if (location.find("caja9") != std::string::npos)
                throw DbError("connection to server at \"caja9\" (10.0.0.9), port 5432 failed: Connection refused");
            if (password != "buena")
                throw DbError("FATAL:  password authentication failed for user \"ana\"", DbError::kAuth);
            return Database::open(base.toStdString());
        };
        bool mainWindow = false;
        app.askPassword = [](Database&) { return true; };
        app.runMainWindow = [&](ApplicationState&) { mainWindow = true; };
        app.probeFilesystem = [](const std::string&) { return std::optional<NetworkFilesystem::Info>(); };

        MessageLog log;
        QStringList notes;
        int prompts = 0;
        app.chooseDatabase = [&](const DatabaseChoice& last, const QString& note) {
            notes << note;
            switch (++prompts) {
            case 1: answerWithServer(QStringLiteral("caja9"), QStringLiteral("tienda"), QStringLiteral("ana")); break;
            case 2:
                // The form shows what was typed before.
                [&] { QCOMPARE(last.location, QStringLiteral("postgresql://ana@caja9:5432/tienda")); }();
                answerWithServer(QStringLiteral("caja1"), QStringLiteral("tienda"), QStringLiteral("ana"));
                break;
            case 3: answerWithServer(QStringLiteral("caja1"), QStringLiteral("tienda"), QStringLiteral("ana"), QStringLiteral("mala")); break;
            default: answerWithServer(QStringLiteral("caja1"), QStringLiteral("tienda"), QStringLiteral("ana"), QStringLiteral("buena")); break;
            }
            return CPrincipalApp::askForDatabase(last, note);
        };
        QCOMPARE(app.run(), 0);
        QVERIFY(mainWindow);
        QCOMPARE(prompts, 4);
        QCOMPARE(tried, QStringList({QStringLiteral("postgresql://ana@caja9:5432/tienda | "),
                                     QStringLiteral("postgresql://ana@caja1:5432/tienda | "),
                                     QStringLiteral("postgresql://ana@caja1:5432/tienda | mala"),
                                     QStringLiteral("postgresql://ana@caja1:5432/tienda | buena")}));
        // One message for the server that is down and one for the wrong password, each with the
        // server's own text; the first missing password only opens the field.
        QCOMPARE(log.texts.size(), 2);
        QVERIFY(log.texts[0].contains(QStringLiteral("No se pudo abrir la base de datos del servidor")));
        QVERIFY(log.texts[0].contains(QStringLiteral("Connection refused")));
        QVERIFY(log.texts[1].contains(QStringLiteral("password authentication failed")));
        QCOMPARE(notes, QStringList({QString(), QString(), QStringLiteral("El servidor pide la contraseña del usuario."),
                                     QStringLiteral("El servidor pide la contraseña del usuario.")}));
        // The location is remembered, the password is not.
        QCOMPARE(SettingsStore::readText("Path"), QStringLiteral("postgresql://ana@caja1:5432/tienda"));
    }

    void aPasswordInTheStoredUriIsUsedButNotKeptAndCancelEnds() {
        const QString base = m_dir.filePath(QStringLiteral("guardada.mdb"));
        QFile::remove(base);
        Database::create(base.toStdString()).reset();
        SettingsStore::write("Path", QStringLiteral("postgresql://ana:secreto@caja1/tienda?password=otra"));
        CPrincipalApp app;
        QStringList tried;
        app.openServer = [&](const std::string& location, const std::string&) {
            tried << QString::fromStdString(location);
            return Database::open(base.toStdString());
        };
        app.askPassword = [](Database&) { return false; };
        app.chooseDatabase = [](const DatabaseChoice&, const QString&) { return DatabaseChoice{}; };
        QCOMPARE(app.run(), 0);
        QCOMPARE(tried, QStringList(QStringLiteral("postgresql://ana:secreto@caja1/tienda?password=otra")));
        QCOMPARE(SettingsStore::readText("Path"), QStringLiteral("postgresql://ana@caja1/tienda"));

        // A server that stays down: reported, then the prompt, whose Cancel ends quietly.
        SettingsStore::write("Path", QStringLiteral("postgresql://ana@caja9/tienda"));
        CPrincipalApp down;
        QStringList messages;
        int prompts = 0;
        down.openServer = [](const std::string&, const std::string&) -> std::unique_ptr<Database> {
            throw DbError("could not translate host name \"caja9\" to address");
        };
        down.showMessage = [&](const QString& text) { messages << text; };
        down.chooseDatabase = [&](const DatabaseChoice& last, const QString&) {
            ++prompts;
            [&] { QCOMPARE(last.location, QStringLiteral("postgresql://ana@caja9/tienda")); }();
            return DatabaseChoice{};
        };
        QCOMPARE(down.run(), 0);
        QCOMPARE(prompts, 1);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(QStringLiteral("caja9")));
        QCOMPARE(SettingsStore::readText("Path"), QStringLiteral("postgresql://ana@caja9/tienda"));
    }
};

QTEST_MAIN(TestDatabasePrompt)
#include "tst_databaseprompt.moc"
