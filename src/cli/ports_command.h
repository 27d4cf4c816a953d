#pragma once
// The table `tavelin-cli ports` prints, apart from the machine it reads.
#include <string>
#include <vector>

#include "port_list.h"

namespace tavelin::cli {

std::string PortTable(const std::vector<PortInfo>& ports);

}  // namespace tavelin::cli
