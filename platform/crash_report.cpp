/*
 * Holds the one shared crash-report recorder, built on first use.
 */
#include "platform/crash_report.h"

namespace platform {

CrashReport& CrashReport::Class() {
  static CrashReport sdk;
  return sdk;
}

}  // namespace platform
