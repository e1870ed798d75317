#include "shell/store_events.h"

#include "shell/page_news.h"

namespace talvio::shell {

void announce_write(AppContext& app, const store::WriteReport& report) {
  if (!report.broken_kept.empty()) {
    tell_pages(app, Audience::Dashboards, kStoreNoticeEvent, {{"brokenKept", report.broken_kept}});
  }
  if (!report.backup_problem.empty()) {
    tell_pages(app, Audience::Dashboards, kStoreNoticeEvent, {{"backupProblem", report.backup_problem}});
  }
}

void announce_replaced(AppContext& app, const std::string& reason) {
  tell_pages(app, Audience::DashboardsAndPanel, kStoreReplacedEvent, {{"reason", reason}});
}

}  // namespace talvio::shell
