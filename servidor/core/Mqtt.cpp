#include "servidor/core/Mqtt.h"

namespace servidor
{
struct ClienteMqtt::Datos {
};
ClienteMqtt::~ClienteMqtt() = default;
} // namespace servidor
