// placeholder: being written
#include "model/stress_geometry.h"
#include <cstdlib>
