#include "controller/packet.hpp"
