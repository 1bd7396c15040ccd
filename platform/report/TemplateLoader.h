#pragma once
// Reads report templates from their XML form (TemplateFormat.md, beside this file), from a file
// path or a Qt resource path (":/nmdulmo/liquidacion/x.xml"). Bad XML or a bad value raises
// nm::Exception naming the line.

#include "platform/report/ReportTemplate.h"

#include <QByteArray>
#include <QString>

namespace nm {

class TemplateLoader {
public:
    static ReportTemplate loadFile(const QString& path); // also ":/..." resource paths
    static ReportTemplate loadXml(const QByteArray& xml, const QString& sourceName = {});
};

} // namespace nm
