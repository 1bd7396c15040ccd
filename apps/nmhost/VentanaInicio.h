#pragma once
// The host's start window, for when nmhost is opened from the desktop's menu without the
// connection on its command line: the database file (SQLite) or a server (PostgreSQL, ODBC),
// the user, and the company to open. The last choice is remembered between runs (QSettings,
// never the password) and is what the window offers next time.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

struct EleccionInicio {
    QString protocolo = QStringLiteral("SQLITE"); // SQLITE, PSQL or ODBC
    QString alias;    // the SQLite file, the PostgreSQL database or the ODBC data source
    QString servidor; // host[:puerto]; empty for SQLite
    QString usuario;
    QString clave; // asked for servers, never remembered
    QString empresa;

    // What was chosen last time (the defaults when nothing was).
    static EleccionInicio recordada();
    void recordar() const;
};

class VentanaInicio : public QDialog {
    Q_OBJECT
public:
    // `archivo`, when given, is a database file to open (the menu's %f): it replaces the
    // remembered choice.
    explicit VentanaInicio(const QString& archivo = {}, QWidget* parent = nullptr);

    EleccionInicio eleccion() const;
    // The companies of the chosen SQLite file, as listed ("1 — NOMBRE"); empty for a server,
    // where the code is typed.
    QStringList empresasListadas() const;

    void accept() override;

private:
    void mostrarModo();
    void listarEmpresas();
    void elegirArchivo();
    void avisar(const QString& texto);

    QRadioButton* porArchivo_ = nullptr;
    QRadioButton* porServidor_ = nullptr;
    QLineEdit* archivo_ = nullptr;
    QComboBox* protocolo_ = nullptr;
    QLineEdit* base_ = nullptr;
    QLineEdit* servidor_ = nullptr;
    QLineEdit* usuario_ = nullptr;
    QLineEdit* clave_ = nullptr;
    QComboBox* empresa_ = nullptr;
    QLabel* aviso_ = nullptr;
    QWidget* grupoArchivo_ = nullptr;
    QWidget* grupoServidor_ = nullptr;
    QString empresaRecordada_;
};
