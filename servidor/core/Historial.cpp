#include "servidor/core/Historial.h"
