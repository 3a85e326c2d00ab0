#include "testkit/ComTestKit.h"
