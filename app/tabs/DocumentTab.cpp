/*
 * Supplies the defaults of the tab interface: a tab that overrides none of them offers no
 * recovery, counts as writable and ignores a find request. Two defaults forward to another virtual
 * method, so overriding that one serves both.
 */
#include "app/tabs/DocumentTab.h"

#include <QUuid>

namespace kiv_app {

DocumentTab::DocumentTab(QWidget* parent)
    : QWidget(parent), recovery_id(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

bool DocumentTab::can_recover() const { return false; }

RecoveryCapture DocumentTab::capture_recovery() const { return {}; }

void DocumentTab::wait_for_recovery_base(int) {}

RecoveryCapture DocumentTab::capture_recovery_without_base() const { return capture_recovery(); }

bool DocumentTab::recovery_decision_pending() const { return false; }

bool DocumentTab::is_read_only() const { return false; }

bool DocumentTab::last_save_cancelled() const { return false; }

void DocumentTab::show_find() {}

void DocumentTab::show_replace() { show_find(); }

}  // namespace kiv_app
