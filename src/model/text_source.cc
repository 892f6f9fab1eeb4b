// placeholder: being written
#include "model/text_source.h"
#include <cstdlib>
