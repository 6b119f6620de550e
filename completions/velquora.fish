# fish completion for velquora: the scripting commands, their options, and
# files (or - for standard input) after compare --batch and for group.

complete -c velquora -f
complete -c velquora -n __fish_use_subcommand -s h -l help -d 'Show the help and exit'
complete -c velquora -n __fish_use_subcommand -s V -l version -d 'Show the version and exit'
complete -c velquora -n __fish_use_subcommand -a compare -d 'Compare two people, or a pair a line with --batch'
complete -c velquora -n __fish_use_subcommand -a chart -d 'Draw the cycles of one or two people'
complete -c velquora -n __fish_use_subcommand -a cycles -d "One person's cycles day by day"
complete -c velquora -n __fish_use_subcommand -a group -d "Every pair of a group ranked, or each one's best matches"

complete -c velquora -n '__fish_seen_subcommand_from compare' -l batch -d 'A pair a line from files or standard input'
complete -c velquora -n '__fish_seen_subcommand_from compare' -l json -d 'JSON output'
complete -c velquora -n '__fish_seen_subcommand_from compare' -l csv -d 'CSV input and output (RFC 4180)'
complete -c velquora -n '__fish_seen_subcommand_from compare' -l header -d 'The first line of the input is a header'
complete -c velquora -n '__fish_seen_subcommand_from compare; and __fish_contains_opt batch' -F -a - -d 'Standard input'

complete -c velquora -n '__fish_seen_subcommand_from chart cycles' -l from -x -d 'First day (mm/dd/yyyy or YYYY-MM-DD)'
complete -c velquora -n '__fish_seen_subcommand_from chart cycles' -l days -x -d 'Number of days'
complete -c velquora -n '__fish_seen_subcommand_from chart' -l width -x -d 'Width of a row, 40 to 200'
complete -c velquora -n '__fish_seen_subcommand_from chart' -l svg -d 'An SVG picture'
complete -c velquora -n '__fish_seen_subcommand_from cycles' -l json -d 'JSON Lines'
complete -c velquora -n '__fish_seen_subcommand_from cycles' -l csv -d 'CSV'
complete -c velquora -n '__fish_seen_subcommand_from group' -l top -x -d 'The first K pairs of the ranking'
complete -c velquora -n '__fish_seen_subcommand_from group' -l best -x -d "Each person's K best matches"
complete -c velquora -n '__fish_seen_subcommand_from group' -l with -x -d 'Everyone against one person: NAME DATE'
complete -c velquora -n '__fish_seen_subcommand_from group' -l matrix -d 'A table of the averages'
complete -c velquora -n '__fish_seen_subcommand_from group' -l json -d 'JSON Lines'
complete -c velquora -n '__fish_seen_subcommand_from group' -l csv -d 'CSV input and output (RFC 4180)'
complete -c velquora -n '__fish_seen_subcommand_from group' -l header -d 'The first line of the input is a header'
complete -c velquora -n '__fish_seen_subcommand_from group' -F -a - -d 'Standard input'
complete -c velquora -n '__fish_seen_subcommand_from compare chart cycles group' -s h -l help -d 'Show the help'
