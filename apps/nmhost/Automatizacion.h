#pragma once
// Unattended use of the embedded form, for demonstrations and screenshots: runs a query by
// example through the form's own dialog (as a user would fill it in), then optionally saves a
// picture of the window and quits.

#include <QString>
#include <QStringList>

class QWidget;

struct PasosAutomaticos {
    QStringList condiciones; // "campo|operador|valor", e.g. "cod_empl|>|0"
    QString captura;         // PNG file of the host window, when given
    int salirTrasMs = -1;    // quit this long after the last step; -1 stays open
};

// Schedules the steps on the event loop once it runs.
void programarPasos(QWidget* ventana, QWidget* modulo, const PasosAutomaticos& pasos);
