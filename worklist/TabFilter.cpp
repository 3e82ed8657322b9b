#include "worklist/TabFilter.h"

namespace tabfilter {

QString protocolNamesStatement()
{
    return QStringLiteral("Select DisTinct ProName From [P_ProtocolDesign]");
}

QString condition(const std::optional<QString>& proName, int level, sqltext::TextLiterals literals)
{
    QString filter = proName ? sqltext::protocolCondition(*proName, literals) : QString();
    if (level > 0) {
        if (!filter.isEmpty())
            filter += QStringLiteral(" And PCurLevel=") + QString::number(level);
        else
            filter = QStringLiteral(" PcurLevel=") + QString::number(level);
    }
    return filter;
}

} // namespace tabfilter
