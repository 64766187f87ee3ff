/*
 * Holds one hook table for the whole program, empty until SetHooks replaces it.
 */
#include "d3d8/hooks.h"

namespace platform::d3d8 {
namespace {

Hooks& Installed() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void SetHooks(const Hooks& hooks) { Installed() = hooks; }
const Hooks& TheHooks() { return Installed(); }

}  // namespace platform::d3d8
