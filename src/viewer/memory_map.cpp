#include "viewer/memory_map.hpp"
