// Direct3D 8 in tests: devices that record what they are asked to do.
#pragma once

#include "testing/recording_device.h"
