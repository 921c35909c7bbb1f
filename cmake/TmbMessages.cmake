# tmb_generate_messages(<out_var>
#   PROTOS <files...>            schema files whose classes this call generates
#   [EXTERN_PROTOS <files...>]   schema files generated elsewhere (under EXTERN_SUBDIR) that the
#                                aggregate must still see
#   IMPORT_DIRS <dirs...>
#   OUTPUT_SUBDIR <dir>          e.g. "net": classes land in generated/<dir>/<stem>.tmb.{h,cpp}
#   [EXTERN_SUBDIR <dir>]
#   [ENUM_PROTOS <files...>]     schema files of enums alone generated elsewhere (ENUMS_ONLY, under
#   [ENUM_SUBDIR <dir>]          ENUM_SUBDIR, default "enums")
#   [ENUMS_ONLY]                 PROTOS are files of enums alone: plain enums, no message code
#   [AGGREGATE <stem>]           also write generated/<dir>/<stem>.tmb.{h,cpp}: the registry class
#   [REGISTRY_CLASS <name>]      (default _Msg), and with MAIN the _CommonMsg, _MsgDispatch and msgid
#   [MAIN]                       constants
#   [SCHEMA_FUNCTION <name>]     embed the wire schema text as `std::string_view <name>()`
#   [SCHEMA_FILE <path>])        and write it to generated/<path>
# Sets <out_var> to the generated sources (headers included) for tmb_library(... SOURCES ...).
set(TMB_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

function(tmb_generate_messages out_var)
  cmake_parse_arguments(ARG "MAIN;ENUMS_ONLY"
                        "OUTPUT_SUBDIR;EXTERN_SUBDIR;ENUM_SUBDIR;AGGREGATE;REGISTRY_CLASS;SCHEMA_FUNCTION;SCHEMA_FILE"
                        "PROTOS;EXTERN_PROTOS;ENUM_PROTOS;IMPORT_DIRS" ${ARGN})
  if(NOT ARG_OUTPUT_SUBDIR)
    message(FATAL_ERROR "tmb_generate_messages: OUTPUT_SUBDIR is required")
  endif()
  set(gen ${TMB_GENERATED_DIR})
  set(outputs)
  set(options "subdir=${ARG_OUTPUT_SUBDIR}")
  foreach(proto ${ARG_PROTOS})
    get_filename_component(stem ${proto} NAME_WE)
    # A file of options or without types yields nothing; protoc-gen-tmb skips it.
    file(STRINGS ${proto} has_types REGEX "^[ \t]*(message|enum)[ \t]")
    if(has_types)
      list(APPEND outputs ${gen}/${ARG_OUTPUT_SUBDIR}/${stem}.tmb.h ${gen}/${ARG_OUTPUT_SUBDIR}/${stem}.tmb.cpp)
    endif()
  endforeach()
  if(ARG_EXTERN_PROTOS)
    set(names)
    foreach(proto ${ARG_EXTERN_PROTOS})
      get_filename_component(name ${proto} NAME)
      list(APPEND names ${name})
    endforeach()
    list(JOIN names "+" joined)
    string(APPEND options ",extern=${joined}")
    if(ARG_EXTERN_SUBDIR)
      string(APPEND options ",extern_subdir=${ARG_EXTERN_SUBDIR}")
    endif()
  endif()
  if(ARG_ENUMS_ONLY)
    string(APPEND options ",enums_only=1")
  endif()
  if(ARG_ENUM_PROTOS)
    set(names)
    foreach(proto ${ARG_ENUM_PROTOS})
      get_filename_component(name ${proto} NAME)
      list(APPEND names ${name})
    endforeach()
    list(JOIN names "+" joined)
    string(APPEND options ",enum_files=${joined}")
    if(ARG_ENUM_SUBDIR)
      string(APPEND options ",enum_subdir=${ARG_ENUM_SUBDIR}")
    endif()
  endif()
  if(ARG_AGGREGATE)
    string(APPEND options ",aggregate=${ARG_AGGREGATE}")
    list(APPEND outputs ${gen}/${ARG_OUTPUT_SUBDIR}/${ARG_AGGREGATE}.tmb.h ${gen}/${ARG_OUTPUT_SUBDIR}/${ARG_AGGREGATE}.tmb.cpp
         ${gen}/${ARG_OUTPUT_SUBDIR}/${ARG_AGGREGATE}_fwd.tmb.h)
    if(ARG_REGISTRY_CLASS)
      string(APPEND options ",registry_class=${ARG_REGISTRY_CLASS}")
    endif()
    if(ARG_MAIN)
      string(APPEND options ",main=1")
    endif()
    if(ARG_SCHEMA_FUNCTION)
      string(APPEND options ",schema_fn=${ARG_SCHEMA_FUNCTION}")
    endif()
  endif()
  if(ARG_SCHEMA_FILE)
    string(APPEND options ",schema_file=${ARG_SCHEMA_FILE}")
    list(APPEND outputs ${gen}/${ARG_SCHEMA_FILE})
  endif()
  set(includes)
  foreach(dir ${ARG_IMPORT_DIRS})
    list(APPEND includes -I ${dir})
  endforeach()
  file(MAKE_DIRECTORY ${gen}/${ARG_OUTPUT_SUBDIR})
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND protobuf::protoc --plugin=protoc-gen-tmb=$<TARGET_FILE:protoc-gen-tmb> --tmb_out=${gen}
            --tmb_opt=${options} ${includes} ${ARG_ENUM_PROTOS} ${ARG_EXTERN_PROTOS} ${ARG_PROTOS}
    DEPENDS ${ARG_PROTOS} ${ARG_EXTERN_PROTOS} ${ARG_ENUM_PROTOS} protoc-gen-tmb protobuf::protoc
    COMMENT "Generating message classes in generated/${ARG_OUTPUT_SUBDIR}"
    VERBATIM)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
