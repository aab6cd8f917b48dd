#include "controller/reception.hpp"
