// Runtime/Network/NetworkRegistration.h
// The networking area's start-up entry: its classes (call before RegisterPlaceholderClasses).
#pragma once

void RegisterNetworkClasses();
