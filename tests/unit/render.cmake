# render: templates, page text, page files, grammatical labels, paradigm pages
orvelia_test(render_page_text_test unit SOURCES render_page_text_test.cpp LIBS kelmar_core)
orvelia_test(render_page_files_test unit SOURCES render_page_files_test.cpp LIBS kelmar_core)
orvelia_test(render_gram_label_test unit SOURCES render_gram_label_test.cpp LIBS kelmar_core)
orvelia_test(render_templates_test unit SOURCES render_templates_test.cpp LIBS kelmar_core)
orvelia_test(render_paradigm_page_test unit
  SOURCES render_paradigm_page_test.cpp
  LIBS kelmar_core)
