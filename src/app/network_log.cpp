#include "app/network_log.h"

#include "app/log_categories.h"

namespace app {

void LogNetworkFailure(const web::FailureReport& report)
{
    const QString address = QString::fromStdString(report.address);
    const QString reason = QString::fromStdString(web::ReasonText(report));
    if (report.detail.empty()) {
        qCInfo(lcNetwork).noquote() << address << "failed:" << reason;
    } else {
        qCInfo(lcNetwork).noquote() << address << "failed:" << reason << "-" << QString::fromStdString(report.detail);
    }
}

} // namespace app
