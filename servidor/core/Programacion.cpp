#include "servidor/core/Programacion.h"
